/*
 * Data-driven Qt tests check how a stored download URL, a format label and an optional YouTube
 * session become a request plan and an FFmpeg argument list. The describe helper flattens a
 * DownloadRequestConfig into one string, so each row can compare a single expected text. Each
 * _data slot builds rows that its matching slot reads back with QFETCH. Proxied URLs carry a
 * "kind|" prefix that downloadStoredUrl adds and buildDownloadRequestConfig reads back. Processing
 * rows use paths with spaces and quotes to show that paths stay whole arguments.
 */
#include <QJsonDocument>
#include <QTest>

#include "infrastructure/service/download_processing_command.h"
#include "infrastructure/service/download_request_config.h"
#include "infrastructure/service/youtube_source_session.h"

namespace {
// Proxy API base with one trailing slash; the plan rows expect it joined as
// ".../api/tiktok/stream" with no doubled slash.
const QString kBase = QStringLiteral("http://127.0.0.1:9/api/");
// Media URL with a query string, reused as the real URL in most plan rows.
const QString kMedia = QStringLiteral("https://cdn.example/v.mp4?sig=1");

// The string is built in a fixed order: method, URL, headers, body, then the hls and direct flags,
// then the real URL. A plain GET therefore reads "GET <url> real=<url>".
QString describe(const DownloadRequestConfig& config) {
    QString text = QString::fromLatin1(config.method) + QLatin1Char(' ') + config.downloadUrl;
    if (config.headers) {
        // Headers are appended in the order fields() yields them, so the rows also check that
        // Content-Type comes before Accept.
        for (const auto& [name, value] : config.headers->fields()) {
            text += QStringLiteral(" [") + QString::fromLatin1(name) + QStringLiteral(": ") +
                    QString::fromLatin1(value) + QLatin1Char(']');
        }
    }
    if (config.body) {
        // Compact JSON has no spaces, so the body renders as {"url":"..."}, exactly as the rows
        // spell it.
        text +=
            QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(*config.body).toJson(QJsonDocument::Compact));
    }
    text += config.isHls ? QStringLiteral(" hls") : QString();
    text += config.saveDirectly ? QStringLiteral(" direct") : QString();
    return text + QStringLiteral(" real=") + config.realUrl;
}
}  // namespace

class RequestPlanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the tiktok, pornhub and soundcloud kinds gain a prefix; the "reddit" row shows that any
    // other kind leaves the URL bare, just as having no proxy does.
    void storedUrl_data() {
        QTest::addColumn<std::optional<QString>>("proxyType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << std::optional<QString>() << kMedia;
        QTest::newRow("tiktok") << std::optional<QString>(QStringLiteral("tiktok")) << "tiktok|" + kMedia;
        QTest::newRow("pornhub") << std::optional<QString>(QStringLiteral("pornhub")) << "pornhub|" + kMedia;
        QTest::newRow("soundcloud") << std::optional<QString>(QStringLiteral("soundcloud"))
                                    << "soundcloud|" + kMedia;
        QTest::newRow("other kind") << std::optional<QString>(QStringLiteral("reddit")) << kMedia;
    }
    void storedUrl() {
        QFETCH(std::optional<QString>, proxyType);
        QFETCH(QString, expected);
        QCOMPARE(downloadStoredUrl(kMedia, proxyType), expected);
    }

    void plan_data() {
        QTest::addColumn<QString>("storedUrl");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Header-and-body tail shared by every proxied POST row, with kMedia as the url field.
        const QString json =
            QStringLiteral(" [Content-Type: application/json] [Accept: */*] {\"url\":\"%1\"}").arg(kMedia);
        // An unprefixed URL gives a bare GET with no headers or body, whether the format is a
        // video or an MP3 label.
        QTest::newRow("direct best") << kMedia << "Best Quality"
                                     << "GET " + kMedia + " real=" + kMedia;
        QTest::newRow("direct mp3") << kMedia << "MP3 320kbps"
                                    << "GET " + kMedia + " real=" + kMedia;
        // Only the .m3u8 suffix on an unprefixed URL adds the hls flag here.
        QTest::newRow("hls")
            << "https://cdn.example/live/index.m3u8"
            << "720p"
            << "GET https://cdn.example/live/index.m3u8 hls real=https://cdn.example/live/index.m3u8";
        QTest::newRow("tiktok best") << "tiktok|" + kMedia << "Best Quality"
                                     << "POST http://127.0.0.1:9/api/tiktok/stream" + json +
                                            " direct real=" + kMedia;
        QTest::newRow("tiktok 720p") << "tiktok|" + kMedia << "720p"
                                     << "POST http://127.0.0.1:9/api/tiktok/stream" + json +
                                            " direct real=" + kMedia;
        // "MP3 128kbps" drops the direct flag, while the lowercase "mp3" row below keeps it. Only
        // this exact label turns direct saving off for tiktok.
        QTest::newRow("tiktok mp3") << "tiktok|" + kMedia << "MP3 128kbps"
                                    << "POST http://127.0.0.1:9/api/tiktok/stream" + json + " real=" + kMedia;
        QTest::newRow("tiktok lower mp3")
            << "tiktok|" + kMedia << "mp3"
            << "POST http://127.0.0.1:9/api/tiktok/stream" + json + " direct real=" + kMedia;
        QTest::newRow("pornhub original")
            << "pornhub|" + kMedia << "Original"
            << "POST http://127.0.0.1:9/api/pornhub/stream" + json + " direct real=" + kMedia;
        // Soundcloud with Best Quality is not saved directly, unlike tiktok and pornhub with their
        // video formats.
        QTest::newRow("soundcloud best")
            << "soundcloud|" + kMedia << "Best Quality"
            << "POST http://127.0.0.1:9/api/soundcloud/stream" + json + " real=" + kMedia;
        // A playlist behind a proxy still goes out as a proxy POST and is never flagged hls,
        // despite its .m3u8 suffix.
        QTest::newRow("proxied playlist is no hls")
            << "tiktok|https://cdn.example/a.m3u8"
            << "Best Quality"
            << "POST http://127.0.0.1:9/api/tiktok/stream [Content-Type: application/json] [Accept: */*] "
               "{\"url\":\"https://cdn.example/a.m3u8\"} direct real=https://cdn.example/a.m3u8";
    }
    void plan() {
        QFETCH(QString, storedUrl);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // With a null session, the plan depends only on the stored URL, the format and the base.
        QCOMPARE(describe(buildDownloadRequestConfig(storedUrl, format, nullptr, kBase)), expected);
    }

    // Exactly one trailing slash is dropped before "/tiktok/stream" is appended. A base ending in
    // two slashes keeps one, which yields "//tiktok".
    void proxyStreamUrlDropsOneTrailingSlash_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash") << "http://h/api/"
                               << "http://h/api/tiktok/stream";
        QTest::newRow("no slash") << "http://h/api"
                                  << "http://h/api/tiktok/stream";
        QTest::newRow("two slashes") << "http://h/api//"
                                     << "http://h/api//tiktok/stream";
    }
    void proxyStreamUrlDropsOneTrailingSlash() {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(downloadProxyStreamUrl(DownloadProxyKind::tiktok, base), expected);
    }

    // Without a switch, the session's best URL is fetched directly and flagged hls by its suffix.
    // After a switch, the proxy playlist is used as both download and real URL, with no hls flag.
    void youtubePlan_data() {
        QTest::addColumn<QString>("best");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QString>("expected");
        QTest::newRow("direct") << "https://yt.example/v.mp4" << false
                                << "GET https://yt.example/v.mp4 real=https://yt.example/v.mp4";
        QTest::newRow("direct playlist")
            << "https://yt.example/v.m3u8" << false
            << "GET https://yt.example/v.m3u8 hls real=https://yt.example/v.m3u8";
        QTest::newRow("switched") << "https://yt.example/v.m3u8" << true
                                  << "GET https://proxy.example/p.m3u8 real=https://proxy.example/p.m3u8";
    }
    void youtubePlan() {
        QFETCH(QString, best);
        QFETCH(bool, switched);
        QFETCH(QString, expected);
        YoutubeSourceSession session(best, QStringLiteral("1"),
                                     QStringLiteral("https://proxy.example/p.m3u8"), std::nullopt);
        if (switched) {
            // The first switch must succeed, or the row would silently test the unswitched plan.
            QVERIFY(session.switchToProxy(QStringLiteral("download"), QStringLiteral("HTTP 403")));
        }
        // The stored url plays no part once there is a session; a proxy format never saves directly.
        QCOMPARE(describe(buildDownloadRequestConfig(session.toStoredUrl(), QStringLiteral("Best Quality"),
                                                     &session, kBase)),
                 expected);
    }

    void processingCommand_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("inputIsUrl");
        QTest::addColumn<QString>("expected");
        // Options expected before -i only when the input is a URL. rw_timeout is in microseconds,
        // so 15000000 is 15 seconds.
        const QString wl =
            QStringLiteral("-protocol_whitelist http,https,tls,tcp,crypto -rw_timeout 15000000 ");
        // MP3 labels drop video with -vn and encode with libmp3lame at the label's bitrate:
        // "320kbps" becomes -b:a 320k.
        QTest::newRow("mp3 320") << "MP3 320kbps" << false
                                 << "-i /d/in it's.temp -vn -acodec libmp3lame -b:a 320k -y /d/out \"x\".mp4";
        QTest::newRow("mp3 128") << "MP3 128kbps" << false
                                 << "-i /d/in it's.temp -vn -acodec libmp3lame -b:a 128k -y /d/out \"x\".mp4";
        QTest::newRow("mp3 from url")
            << "MP3 320kbps" << true
            << wl + "-i https://h/i.m3u8 -vn -acodec libmp3lame -b:a 320k -y /d/out \"x\".mp4";
        // Best and Original with a local input expect no command at all; the slot checks these
        // rows by kind and compares them against "rename".
        QTest::newRow("best local") << "Best Quality" << false << "rename";
        QTest::newRow("original local") << "Original" << false << "rename";
        // From a URL, the same labels stream-copy with -c copy, so FFmpeg runs only to fetch and
        // remux.
        QTest::newRow("best url") << "Best Quality" << true
                                  << wl + "-i https://h/i.m3u8 -c copy -y /d/out \"x\".mp4";
        QTest::newRow("original url")
            << "Original" << true << wl + "-i https://h/i.m3u8 -c copy -y /d/out \"x\".mp4";
        // A height label rescales to that height with scale=-2:480, where -2 keeps the aspect with
        // an even width. It re-encodes video with libx264 at crf 23 and copies the audio.
        QTest::newRow("480p")
            << "480p" << false
            << "-i /d/in it's.temp -vf scale=-2:480 -c:v libx264 -crf 23 -c:a copy -y /d/out \"x\".mp4";
        QTest::newRow("1080p url")
            << "1080p" << true
            << wl +
                   "-i https://h/i.m3u8 -vf scale=-2:1080 -c:v libx264 -crf 23 -c:a copy -y /d/out \"x\".mp4";
        // A label with no height in it falls back to 720.
        QTest::newRow("no height")
            << "hp" << false
            << "-i /d/in it's.temp -vf scale=-2:720 -c:v libx264 -crf 23 -c:a copy -y /d/out \"x\".mp4";
    }
    void processingCommand() {
        QFETCH(QString, format);
        QFETCH(bool, inputIsUrl);
        QFETCH(QString, expected);
        // The local path holds a space and an apostrophe, and the output holds double quotes, so
        // any quoting or splitting would show up in the joined string.
        const QString input =
            inputIsUrl ? QStringLiteral("https://h/i.m3u8") : QStringLiteral("/d/in it's.temp");
        const QString output = QStringLiteral("/d/out \"x\".mp4");
        // A copy of a local input is no FFmpeg run: the fetched file is renamed into place.
        if (!inputIsUrl && downloadProcessingKind(format) == DownloadProcessingCommand::Kind::copy) {
            QCOMPARE(QStringLiteral("rename"), expected);
            return;
        }
        const DownloadProcessingCommand command =
            buildDownloadProcessingCommand(format, {DownloadInput{input, inputIsUrl, {}}}, output);
        QCOMPARE(command.arguments.join(QLatin1Char(' ')), expected);
        // Paths stay single arguments whatever they hold.
        QVERIFY(command.arguments.contains(input));
        // The output path is the final argument, after -y.
        QCOMPARE(command.arguments.last(), output);
    }

    // The media playlists chosen of a master, each with its streams mapped in order.
    void processingCommandOfChosenPlaylists() {
        // Two playlists with their own map specs. Each URL gets its own copy of the URL options
        // before its -i. Maps take the input's index in list order, giving 0:v:0? then 1:a:0; the
        // trailing ? lets FFmpeg skip a missing video stream.
        const QList<DownloadInput> inputs{
            {QStringLiteral("https://h/v0/index.m3u8"), true, {QStringLiteral("v:0?")}},
            {QStringLiteral("https://h/audio/index.m3u8"), true, {QStringLiteral("a:0")}}};
        const QString url = ffmpegUrlInputOptions().join(QLatin1Char(' '));
        QCOMPARE(
            buildDownloadProcessingCommand(QStringLiteral("Best Quality"), inputs, QStringLiteral("/d/o.mp4"))
                .arguments.join(QLatin1Char(' ')),
            url + " -i https://h/v0/index.m3u8 " + url +
                " -i https://h/audio/index.m3u8 -map 0:v:0? -map 1:a:0 -c copy -y /d/o.mp4");
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The .moc include is needed because
// a Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(RequestPlanTest)
#include "tst_request_plan.moc"
