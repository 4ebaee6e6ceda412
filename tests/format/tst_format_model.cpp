/*
 * Checks FormatSheetModel, which turns a downloader reply and the pasted link into what the format
 * sheet shows. That covers the source kind, the default format and options layout, whether a
 * carousel picker shows, the chosen item's key and URL, any YouTube source session, and whether
 * download is enabled. Each test builds a reply, constructs the model from it and the link, and
 * calls refresh() where sessions matter before reading the derived state. selectFormat and
 * selectIndex change the selection, and downloadRequest packs the current item, format and session
 * for starting a download.
 */
#include <QTest>

#include "features/home/presentation/widgets/format_sheet_model.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/service/youtube_source_session.h"
#include "platform/logging/logger.h"

namespace {
// A carousel entry whose title and thumbnail follow from its id ("c1" gives "Entry c1" and
// .../c1.jpg); its duration stays absent unless given.
CarouselEntity entry(const QString& id, const QString& url, std::optional<double> duration = std::nullopt) {
    CarouselEntity e;
    e.id = id;
    e.bestUrl = url;
    e.title = QStringLiteral("Entry ") + id;
    e.thumbnail = QStringLiteral("https://img.example/") + id + QStringLiteral(".jpg");
    e.duration = duration;
    return e;
}

// A reply of the kind named by `kind`.
DataDownloaderEntity reply(const QString& kind) {
    // Every reply has the title "Title" and a duration of 120; a kind that matches no branch
    // leaves only these two fields set.
    DataDownloaderEntity d;
    d.title = QStringLiteral("Title");
    d.duration = 120;
    if (kind == QLatin1String("plain")) {
        d.id = QStringLiteral("abc");
        d.bestUrl = QStringLiteral("https://cdn.example/v.mp4");
    } else if (kind == QLatin1String("no url")) {
        d.id = QStringLiteral("abc");
    } else if (kind == QLatin1String("youtube")) {
        d.id = QStringLiteral("yt1");
        d.bestUrl = QStringLiteral("https://rr.googlevideo.example/v");
        d.proxyUrl = QStringLiteral("https://api.example/proxy/yt1");
        d.webpageUrl = QStringLiteral("https://www.youtube.com/watch?v=yt1");
        d.extractor = QStringLiteral("youtube");
    } else if (kind == QLatin1String("youtube no proxy")) {
        d.id = QStringLiteral("yt1");
        d.bestUrl = QStringLiteral("https://rr.googlevideo.example/v");
        d.extractor = QStringLiteral("youtube");
    } else if (kind == QLatin1String("carousel")) {
        d.id = QStringLiteral("post");
        d.carousel = QList<CarouselEntity>{
            entry(QStringLiteral("c1"), QStringLiteral("https://cdn.example/1.mp4"), 30),
            entry(QStringLiteral("c2"), QStringLiteral("https://cdn.example/2.mp4"), 40)};
    } else if (kind == QLatin1String("carousel of one")) {
        d.id = QStringLiteral("post");
        d.carousel =
            QList<CarouselEntity>{entry(QStringLiteral("c1"), QStringLiteral("https://cdn.example/1.mp4"))};
    } else if (kind == QLatin1String("tiktok carousel")) {
        d.id = QStringLiteral("tt");
        d.bestUrl = QStringLiteral("https://cdn.example/tt.mp4");
        d.carousel =
            QList<CarouselEntity>{entry(QStringLiteral("c1"), QStringLiteral("https://cdn.example/1.mp4")),
                                  entry(QStringLiteral("c2"), QStringLiteral("https://cdn.example/2.mp4"))};
    } else if (kind == QLatin1String("soundcloud")) {
        d.id = QStringLiteral("sc");
        d.bestUrl = QStringLiteral("https://cdn.example/a.mp3");
        d.extractor = QStringLiteral("SoundCloud");
    } else if (kind == QLatin1String("tiktok extractor")) {
        d.id = QStringLiteral("x");
        d.bestUrl = QStringLiteral("https://cdn.example/x.mp4");
        d.extractor = QStringLiteral("TikTok");
    }
    return d;
}
}  // namespace

// Lets the layout enum be a test column.
Q_DECLARE_METATYPE(FormatOptionsLayout)

class FormatModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        AppConfig::setBaseUrl(QStringLiteral("https://api.example/api"));
    }

    void model_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sourceKinds");  // y t b s
        QTest::addColumn<QString>("defaultFormat");
        QTest::addColumn<FormatOptionsLayout>("layout");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QString>("itemTitle");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("hasSession");
        QTest::addColumn<bool>("enabled");

        // With no format chosen by default, download stays disabled even though a URL exists.
        QTest::newRow("generic site, nothing chosen")
            << "https://example.com/v"
            << "plain"
            << "----"
            << "" << FormatOptionsLayout::videoAndAudio << false << "Title"
            << "data:abc"
            << "https://cdn.example/v.mp4" << false << false;
        // The host is recognised despite its capital letters, and the proxy URL in the reply is
        // what gives this row a session.
        QTest::newRow("youtube with proxy has a session")
            << "https://www.YouTube.com/watch?v=yt1"
            << "youtube"
            << "y---"
            << "" << FormatOptionsLayout::videoAndAudio << false << "Title"
            << "data:yt1"
            << "https://rr.googlevideo.example/v" << true << false;
        QTest::newRow("youtube short link without proxy: no session")
            << "https://youtu.be/yt1"
            << "youtube no proxy"
            << "y---"
            << "" << FormatOptionsLayout::videoAndAudio << false << "Title"
            << "data:yt1"
            << "https://rr.googlevideo.example/v" << false << false;
        // A TikTok link counts as both TikTok and best-quality, so "Best Quality" is chosen and
        // download is enabled at once.
        QTest::newRow("tiktok: best quality chosen")
            << "https://www.tiktok.com/@u/video/1"
            << "plain"
            << "-tb-"
            << "Best Quality" << FormatOptionsLayout::tiktok << false << "Title"
            << "data:abc"
            << "https://cdn.example/v.mp4" << false << true;
        QTest::newRow("tiktok short host")
            << "https://vt.tiktok.com/ZS1"
            << "plain"
            << "-tb-"
            << "Best Quality" << FormatOptionsLayout::tiktok << false << "Title"
            << "data:abc"
            << "https://cdn.example/v.mp4" << false << true;
        QTest::newRow("tiktok with best url ignores its carousel")
            << "https://www.tiktok.com/@u/photo/1"
            << "tiktok carousel"
            << "-tb-"
            << "Best Quality" << FormatOptionsLayout::tiktok << false << "Title"
            << "data:tt"
            << "https://cdn.example/tt.mp4" << false << true;
        // This link is best-quality only, so the sheet shows an info box instead of a TikTok
        // layout.
        QTest::newRow("pornhub: info box, enabled at once")
            << "https://www.pornhub.com/view_video.php?viewkey=1"
            << "plain"
            << "--b-"
            << "Best Quality" << FormatOptionsLayout::bestQualityInfo << false << "Title"
            << "data:abc"
            << "https://cdn.example/v.mp4" << false << true;
        // The soundcloud.com host alone makes the source audio-only, with MP3 128kbps chosen.
        QTest::newRow("soundcloud by link: audio only, MP3 128 chosen")
            << "https://soundcloud.com/a/b"
            << "plain"
            << "---s"
            << "MP3 128kbps" << FormatOptionsLayout::audioOnly << false << "Title"
            << "data:abc"
            << "https://cdn.example/v.mp4" << false << true;
        QTest::newRow("soundcloud by extractor")
            << "https://on.example/abc"
            << "soundcloud"
            << "---s"
            << "MP3 128kbps" << FormatOptionsLayout::audioOnly << false << "Title"
            << "data:sc"
            << "https://cdn.example/a.mp3" << false << true;
        // A TikTok extractor on another host does not make a TikTok source here, although
        // proxyTypeFor below still gives "tiktok" for that extractor.
        QTest::newRow("tiktok extractor elsewhere is no tiktok source")
            << "https://other.example/x"
            << "tiktok extractor"
            << "----"
            << "" << FormatOptionsLayout::videoAndAudio << false << "Title"
            << "data:x"
            << "https://cdn.example/x.mp4" << false << false;
        // Two entries show the picker, the first entry is chosen, and the key uses the "carousel:"
        // prefix with the entry id.
        QTest::newRow("carousel of two: picker, first entry")
            << "https://www.instagram.com/p/1"
            << "carousel"
            << "----"
            << "" << FormatOptionsLayout::videoAndAudio << true << "Entry c1"
            << "carousel:c1"
            << "https://cdn.example/1.mp4" << false << false;
        // A single entry shows no picker but still becomes the item, with a "carousel:" key.
        QTest::newRow("carousel of one: no picker, the entry is the item")
            << "https://www.instagram.com/p/1"
            << "carousel of one"
            << "----"
            << "" << FormatOptionsLayout::videoAndAudio << false << "Entry c1"
            << "carousel:c1"
            << "https://cdn.example/1.mp4" << false << false;
        QTest::newRow("no url: disabled even with a format")
            << "https://www.tiktok.com/@u/video/1"
            << "no url"
            << "-tb-"
            << "Best Quality" << FormatOptionsLayout::tiktok << false << "Title"
            << "data:abc"
            << "" << false << false;
    }
    void model() {
        QFETCH(QString, link);
        QFETCH(QString, kind);
        QFETCH(QString, sourceKinds);
        QFETCH(QString, defaultFormat);
        QFETCH(FormatOptionsLayout, layout);
        QFETCH(bool, picker);
        QFETCH(QString, itemTitle);
        QFETCH(QString, key);
        QFETCH(QString, url);
        QFETCH(bool, hasSession);
        QFETCH(bool, enabled);

        FormatSheetModel m(reply(kind), link);
        // Sessions are only made on refresh, so every read below comes after it.
        m.refresh();
        const QString kinds = QString(m.isYoutubeSource() ? 'y' : '-') + (m.isTiktokSource() ? 't' : '-') +
                              (m.isBestQualitySource() ? 'b' : '-') + (m.isSoundcloudSource() ? 's' : '-');
        QCOMPARE(kinds, sourceKinds);
        QCOMPARE(m.selectedFormat().value_or(QString()), defaultFormat);
        QCOMPARE(m.optionsLayout(), layout);
        QCOMPARE(m.showsPicker(), picker);
        QCOMPARE(m.item().title.value_or(QString()), itemTitle);
        QCOMPARE(m.itemKey(), key);
        QCOMPARE(m.downloadUrl(), url);
        QCOMPARE(m.session() != nullptr, hasSession);
        QCOMPARE(m.canDownload(), enabled);
        // Once any format is chosen, download is enabled exactly when there is a URL.
        m.selectFormat(QStringLiteral("720p"));
        QCOMPARE(m.canDownload(), !url.isEmpty());
    }

    // The data key takes the first set field of id, best URL and title; with none set it is
    // "data:youtube".
    void dataKeyFallsBackInOrder_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("bestUrl");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("id") << "i"
                            << "u"
                            << "t"
                            << "data:i";
        QTest::newRow("best url") << ""
                                  << "u"
                                  << "t"
                                  << "data:u";
        QTest::newRow("title") << ""
                               << ""
                               << "t"
                               << "data:t";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "data:youtube";
    }
    void dataKeyFallsBackInOrder() {
        QFETCH(QString, id);
        QFETCH(QString, bestUrl);
        QFETCH(QString, title);
        QFETCH(QString, key);
        DataDownloaderEntity d;
        // An empty column leaves its field unset instead of setting an empty string.
        if (!id.isEmpty())
            d.id = id;
        if (!bestUrl.isEmpty())
            d.bestUrl = bestUrl;
        if (!title.isEmpty())
            d.title = title;
        // The key is ready without refresh().
        QCOMPARE(FormatSheetModel(d, QStringLiteral("https://x.example")).itemKey(), key);
    }

    // Changing the entry moves the key, URL and duration to the new entry but keeps the chosen
    // format.
    void choosingAnotherEntryKeepsTheFormatAndFollowsTheUrl() {
        FormatSheetModel m(reply(QStringLiteral("carousel")),
                           QStringLiteral("https://www.instagram.com/p/1"));
        m.selectFormat(QStringLiteral("MP3 320kbps"));
        m.selectIndex(1);
        QCOMPARE(m.selectedIndex(), 1);
        QCOMPARE(m.itemKey(), QStringLiteral("carousel:c2"));
        QCOMPARE(m.downloadUrl(), QStringLiteral("https://cdn.example/2.mp4"));
        QCOMPARE(m.item().duration, std::optional<double>(40));
        QCOMPARE(m.selectedFormat(), std::optional<QString>(QStringLiteral("MP3 320kbps")));
        // An index past the end leaves the selection as it was.
        m.selectIndex(5);  // out of range: ignored
        QCOMPARE(m.selectedIndex(), 1);
    }

    // Sessions are kept per item key: a refresh with the same item returns the same object, a new
    // item gets a new one, and returning to an item brings its first session back.
    void oneSessionPerKeyAcrossRefreshes() {
        DataDownloaderEntity d = reply(QStringLiteral("youtube"));
        d.carousel =
            QList<CarouselEntity>{entry(QStringLiteral("a"), QStringLiteral("https://rr.example/a")),
                                  entry(QStringLiteral("b"), QStringLiteral("https://rr.example/b"))};
        FormatSheetModel m(d, QStringLiteral("https://www.youtube.com/watch?v=yt1"));
        m.refresh();
        const auto first = m.session();
        QVERIFY(first);
        // The label is the item key, while the proxy and watch URLs come from the reply, not from
        // the entry.
        QCOMPARE(first->label(), QStringLiteral("carousel:a"));
        QCOMPARE(first->proxyUrl(), QStringLiteral("https://api.example/proxy/yt1"));
        QCOMPARE(first->watchUrl(), d.webpageUrl);
        m.refresh();
        QCOMPARE(m.session().get(), first.get());
        m.selectIndex(1);
        m.refresh();
        const auto second = m.session();
        QVERIFY(second && second.get() != first.get());
        m.selectIndex(0);
        m.refresh();
        QCOMPARE(m.session().get(), first.get());
        QCOMPARE(m.sessions().size(), 2);

        // A switch made on the shared object (the preview) shows in the download URL.
        QVERIFY(first->switchToProxy(QStringLiteral("playback"), QStringLiteral("test")));
        QCOMPARE(m.downloadUrl(), QStringLiteral("https://api.example/proxy/yt1"));
        m.selectFormat(QStringLiteral("720p"));
        // The request carries the same session object and the URL that the switch produced.
        const DownloadStartRequest request =
            m.downloadRequest(QStringLiteral("https://www.youtube.com/watch?v=yt1"));
        QCOMPARE(request.youtubeSession.get(), first.get());
        QCOMPARE(request.url, QStringLiteral("https://api.example/proxy/yt1"));
    }

    // The proxy type is tried in the order TikTok, PornHub, SoundCloud. TikTok matches its
    // extractor or the word anywhere in the link, in any case. SoundCloud matches its extractor or
    // its domain, but not the bare word. YouTube gets none.
    void proxyType_data() {
        QTest::addColumn<QString>("extractor");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tiktok extractor") << "TikTok"
                                          << "https://other.example/a"
                                          << "tiktok";
        QTest::newRow("tiktok word in link") << ""
                                             << "https://x.example/?u=TIKTOK"
                                             << "tiktok";
        QTest::newRow("tiktok before pornhub") << "pornhub"
                                               << "https://www.tiktok.com/x"
                                               << "tiktok";
        QTest::newRow("pornhub extractor") << "PornHub"
                                           << "https://x.example"
                                           << "pornhub";
        QTest::newRow("pornhub link") << ""
                                      << "https://www.pornhub.com/v"
                                      << "pornhub";
        QTest::newRow("pornhub before soundcloud") << "soundcloud"
                                                   << "https://www.pornhub.com/v"
                                                   << "pornhub";
        QTest::newRow("soundcloud extractor") << "soundcloud"
                                              << "https://x.example"
                                              << "soundcloud";
        QTest::newRow("soundcloud domain") << ""
                                           << "https://soundcloud.com/a"
                                           << "soundcloud";
        QTest::newRow("soundcloud word alone is not the domain") << ""
                                                                 << "https://x.example/soundcloud"
                                                                 << "";
        QTest::newRow("youtube: none") << "youtube"
                                       << "https://www.youtube.com/watch?v=1"
                                       << "";
    }
    void proxyType() {
        QFETCH(QString, extractor);
        QFETCH(QString, link);
        QFETCH(QString, expected);
        // An empty column stands for an absent extractor.
        const std::optional<QString> ex =
            extractor.isEmpty() ? std::nullopt : std::optional<QString>(extractor);
        QCOMPARE(FormatSheetModel::proxyTypeFor(ex, link).value_or(QString()), expected);
    }

    // The request takes its title, thumbnail, URL and duration from the chosen entry, truncating
    // 30.9 to 30. Its extractor comes from the reply; Instagram has no proxy type and no session.
    void requestCarriesTheItem() {
        DataDownloaderEntity d = reply(QStringLiteral("carousel"));
        d.extractor = QStringLiteral("Instagram");
        d.carousel->first().duration = 30.9;
        FormatSheetModel m(d, QStringLiteral("https://www.instagram.com/p/1"));
        m.selectFormat(QStringLiteral("480p"));
        const DownloadStartRequest r = m.downloadRequest(QStringLiteral("https://www.instagram.com/p/1"));
        QCOMPARE(r.duration, 30);
        QCOMPARE(r.extractor, std::optional<QString>(QStringLiteral("Instagram")));
        QCOMPARE(r.format, QStringLiteral("480p"));
        QCOMPARE(r.proxyType, std::nullopt);
        QCOMPARE(r.title, std::optional<QString>(QStringLiteral("Entry c1")));
        QCOMPARE(r.thumbnail, std::optional<QString>(QStringLiteral("https://img.example/c1.jpg")));
        QCOMPARE(r.url, QStringLiteral("https://cdn.example/1.mp4"));
        QVERIFY(!r.youtubeSession);
    }
};

QTEST_GUILESS_MAIN(FormatModelTest)
#include "tst_format_model.moc"
