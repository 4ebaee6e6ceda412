/*
 * Drives the format sheet inside a window from FormatTestKit, whose fake download engine records
 * each start request and can publish progress or fail a start. Each case shows the sheet with a
 * canned reply and a set of callbacks, waits until it is the host's top content, then acts through
 * clicks or the sheet's select methods. It then checks the tiles, the button text, the recorded
 * request and what takes the sheet's place. Relative proxy paths in replies resolve against the
 * base URL set once in initTestCase.
 */
#include <QLabel>
#include <QTest>

#include "features/home/presentation/widgets/download_progress_sheet.h"
#include "features/home/presentation/widgets/format_sheet.h"
#include "features/home/presentation/widgets/quality_option_tile.h"
#include "format_test_kit.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/service/youtube_source_session.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/toast_view.h"
#include "support/fake_ffmpeg_download_service.h"

using namespace FormatTestKit;

namespace {
// A reply with every field set, including a relative proxy path and the youtube extractor, so the
// sheet builds a source session and offers its full set of video and audio tiles.
DataDownloaderEntity youtubeReply() {
    DataDownloaderEntity d;
    d.id = QStringLiteral("yt1");
    d.title = QStringLiteral("A video");
    d.thumbnail = QStringLiteral("https://img.example/t.jpg");
    d.duration = 600;
    d.bestUrl = QStringLiteral("https://rr.example/v");
    d.proxyUrl = QStringLiteral("/proxy/yt1");
    d.extractor = QStringLiteral("youtube");
    d.uploader = QStringLiteral("someone");
    d.viewCount = 1234567;
    d.likeCount = 999;
    return d;
}

// The lambdas hold raw pointers to the caller's locals, so those locals must outlive the sheet;
// currentLinkText reads the string each time it is called, so a later change to it is what the
// sheet sees.
FormatSheetCallbacks callbacks(QString* link, QStringList* captured, int* historyOpened) {
    FormatSheetCallbacks c;
    c.currentLinkText = [link] { return *link; };
    c.onLinkCaptured = [captured](QString l) { captured->append(l); };
    c.onOpenHistory = [historyOpened] { ++*historyOpened; };
    return c;
}

// Matches the exact label and returns nullptr when no tile has it; callers use the result
// directly, so the label they ask for must exist.
QualityOptionTile* tile(FormatSheet* sheet, const QString& label) {
    for (QualityOptionTile* t : sheet->tiles()) {
        if (t->label() == label) {
            return t;
        }
    }
    return nullptr;
}
}  // namespace

class FormatSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        FormatTestKit::init();
        AppConfig::setBaseUrl(QStringLiteral("https://api.example/api"));
    }

    void tilesFollowTheSourceAndTheButtonItsChoice() {
        auto w = openWindow();
        QString link = QStringLiteral("https://www.youtube.com/watch?v=yt1");
        QStringList captured;
        int history = 0;
        FormatSheet::show(w->host, youtubeReply(), callbacks(&link, &captured, &history));
        QTRY_VERIFY(topContent<FormatSheet>(w->host));
        FormatSheet* sheet = topContent<FormatSheet>(w->host);
        QStringList labels;
        for (QualityOptionTile* t : sheet->tiles()) {
            labels << t->label();
        }
        // Sorting makes the check independent of tile layout order; the sorted list holds seven
        // labels: four video heights, two MP3 bitrates and Original.
        labels.sort();
        QCOMPARE(labels,
                 QStringList({"1080p", "360p", "480p", "720p", "MP3 128kbps", "MP3 320kbps", "Original"}));
        // With no tile chosen the button is disabled, and clicking it must not reach the engine,
        // so starts stays empty.
        QCOMPARE(sheet->downloadButtonText(), QStringLiteral("Select a format"));
        QVERIFY(!sheet->downloadEnabled());
        click(sheet->downloadButton());
        QCOMPARE(w->engine->starts.size(), 0);

        click(tile(sheet, QStringLiteral("720p")));
        QVERIFY(tile(sheet, QStringLiteral("720p"))->isSelected());
        // The chosen tile's shadow offset drops to 1.0 while unchosen tiles keep 3.0.
        QCOMPARE(tile(sheet, QStringLiteral("720p"))->shadowOffset(), 1.0);
        QCOMPARE(tile(sheet, QStringLiteral("1080p"))->shadowOffset(), 3.0);
        QCOMPARE(sheet->downloadButtonText(), QStringLiteral("Download 720p"));
        QVERIFY(sheet->downloadEnabled());
        // A second tap keeps it selected.
        click(tile(sheet, QStringLiteral("720p")));
        QVERIFY(tile(sheet, QStringLiteral("720p"))->isSelected());
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("FormatViews")));
    }

    void downloadStartsWithTheSharedSessionAndOpensTheProgressSheet() {
        auto w = openWindow();
        // The trailing space is deliberate: the captured link checked at the end shows that the
        // sheet trims the field's text before handing it on.
        QString link = QStringLiteral("https://www.youtube.com/watch?v=yt1 ");
        QStringList captured;
        int history = 0;
        DownloadHistoryModel record;
        record.id = QStringLiteral("rec-42");
        // The fake engine answers the next start with this record, and the progress sheet follows
        // the record's id, so the completion published below must carry "rec-42" and not the reply
        // id "yt1".
        w->engine->nextRecord = record;
        FormatSheet::show(w->host, youtubeReply(), callbacks(&link, &captured, &history));
        QTRY_VERIFY(topContent<FormatSheet>(w->host));
        FormatSheet* sheet = topContent<FormatSheet>(w->host);
        // The model builds the session from the reply, and the start request must carry this same
        // object, compared by pointer below.
        const std::shared_ptr<YoutubeSourceSession> session = sheet->model().session();
        QVERIFY(session);
        QCOMPARE(session->proxyUrl(), QStringLiteral("https://api.example/proxy/yt1"));
        // Selected through the model call and not a tile; "Best Quality" is accepted and passed on
        // as the request's format even though no tile carries that label for this reply.
        sheet->selectFormat(QStringLiteral("Best Quality"));
        click(sheet->downloadButton());

        // The start happens asynchronously, so the count is polled until the one request arrives.
        QTRY_COMPARE(w->engine->starts.size(), 1);
        const DownloadStartRequest& r = w->engine->starts.first();
        QCOMPARE(r.youtubeSession.get(), session.get());
        QCOMPARE(r.url, QStringLiteral("https://rr.example/v"));
        QCOMPARE(r.format, QStringLiteral("Best Quality"));
        QCOMPARE(r.duration, 600);
        QCOMPARE(r.extractor, std::optional<QString>(QStringLiteral("youtube")));
        QCOMPARE(r.title, std::optional<QString>(QStringLiteral("A video")));
        QCOMPARE(r.thumbnail, std::optional<QString>(QStringLiteral("https://img.example/t.jpg")));
        // proxyType is empty for this reply, unlike the failure case, whose reply has no extractor
        // and whose link is a tiktok one.
        QCOMPARE(r.proxyType, std::nullopt);

        QTRY_VERIFY(topContent<DownloadProgressSheet>(w->host));
        DownloadProgressSheet* progress = topContent<DownloadProgressSheet>(w->host);
        QCOMPARE(w->host->routes().size(), 1);  // the format sheet is gone
        DownloadProgress done;
        done.downloadId = QStringLiteral("rec-42");
        done.progress = 100;
        done.isCompleted = true;
        w->engine->publish(done);
        QTRY_VERIFY(progress->isCompleted());
        // The link as the field holds it now, trimmed.
        QCOMPARE(captured, QStringList{QStringLiteral("https://www.youtube.com/watch?v=yt1")});
    }

    void aFailedStartShowsAToastOnTheWindow() {
        auto w = openWindow();
        QString link = QStringLiteral("https://www.tiktok.com/@u/video/1");
        QStringList captured;
        int history = 0;
        // Every start now fails with this text, which reaches the toast wrapped as "Error:
        // Exception: disk full".
        w->engine->startFailure = QStringLiteral("disk full");
        DataDownloaderEntity d = youtubeReply();
        // Without an extractor or proxy path the sheet opens with Best Quality already chosen, as
        // the button text shows, so the download click needs no tile tap.
        d.extractor.reset();
        d.proxyUrl.reset();
        FormatSheet::show(w->host, d, callbacks(&link, &captured, &history));
        QTRY_VERIFY(topContent<FormatSheet>(w->host));
        FormatSheet* sheet = topContent<FormatSheet>(w->host);
        QCOMPARE(sheet->downloadButtonText(), QStringLiteral("Download Best Quality"));
        click(sheet->downloadButton());
        QTRY_COMPARE(w->host->toasts().size(), 1);
        // The request is still recorded before the start fails, and here proxyType is set to
        // "tiktok".
        QCOMPARE(w->engine->starts.first().proxyType, std::optional<QString>(QStringLiteral("tiktok")));
        auto* toast = qobject_cast<ToastView*>(w->host->toasts().first());
        QVERIFY(toast);
        QCOMPARE(toast->message(), QStringLiteral("Error: Exception: disk full"));
        // After the failure the sheet is either removed from the host or no longer shown; either
        // passes.
        QVERIFY(w->host->routes().isEmpty() || !w->host->topRoute()->isShown());
    }

    void pickerChoosesTheEntryAndKeepsTheFormat() {
        auto w = openWindow();
        QString link = QStringLiteral("https://www.instagram.com/p/1");
        QStringList captured;
        int history = 0;
        DataDownloaderEntity d;
        d.id = QStringLiteral("post");
        CarouselEntity a, b;
        a.id = QStringLiteral("a");
        a.bestUrl = QStringLiteral("https://cdn.example/a.mp4");
        b.id = QStringLiteral("b");
        b.bestUrl = QStringLiteral("https://cdn.example/b.mp4");
        // Two carousel entries make the sheet show an entry picker whose header counts from one,
        // "(1/2)".
        d.carousel = QList<CarouselEntity>{a, b};
        FormatSheet::show(w->host, d, callbacks(&link, &captured, &history));
        QTRY_VERIFY(topContent<FormatSheet>(w->host));
        FormatSheet* sheet = topContent<FormatSheet>(w->host);
        QVERIFY(sheet->picker());
        auto* header = sheet->findChild<QLabel*>(QStringLiteral("FormatPickerHeader"));
        QCOMPARE(header->text(), QStringLiteral("Select Media (1/2)"));
        sheet->selectFormat(QStringLiteral("360p"));
        // selectEntry takes a zero-based index: 1 picks entry b, so the header reads "(2/2)" and
        // the download URL becomes b's bestUrl, while the 360p chosen before stays selected.
        sheet->selectEntry(1);
        header = sheet->findChild<QLabel*>(QStringLiteral("FormatPickerHeader"));
        QCOMPARE(header->text(), QStringLiteral("Select Media (2/2)"));
        QCOMPARE(sheet->model().downloadUrl(), QStringLiteral("https://cdn.example/b.mp4"));
        QCOMPARE(sheet->downloadButtonText(), QStringLiteral("Download 360p"));
    }
};

QTEST_MAIN(FormatSheetTest)
#include "tst_format_sheet.moc"
