// A direct download is saved as it was served ("Original", "Best Quality", a proxy's stream), so
// what counts as completed is decided by what arrived: the whole media the server meant, or a
// failure that says what went wrong. Servers shaped as file hosts and CDNs answer on the local
// server; the real transfer fetches and the real proof reads what it saved. A playlist behind a
// link that does not end in ".m3u8" is recognised from its reply and read as HLS.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine_fixture.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/paths/app_paths.h"
#include "support/media_fixtures.h"

namespace {
QStringList savedFiles() {
    return QDir(AppPaths::documentsDir()).entryList(QDir::Files | QDir::Hidden);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TestHttpResponse typed(const QByteArray& body, const QByteArray& contentType) {
    TestHttpResponse response;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return response;
}

const QByteArray kDeniedPage =
    "<!DOCTYPE html>\n<html><head><title>Access denied</title></head>\n<body><h1>Access denied</h1>"
    "<p>You don't have permission to access this resource.</p></body></html>\n";
const QByteArray kExpired = "{\"error\":\"link expired\"}";

constexpr double kClipSeconds = 3.0;
}  // namespace

class DownloadServedShapesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // The clip as file hosts keep it: its index in front (as web players need), so a copy
        // cut short still opens and claims its whole length; and as a camera writes it, the
        // index at the end.
        const QString plain = MediaFixtures::makeVideo(m_media.filePath("plain.mp4"), kClipSeconds, 320, 240);
        QVERIFY(!plain.isEmpty());
        QVERIFY(MediaFixtures::run("ffmpeg", {"-v", "error", "-y", "-i", plain, "-c", "copy", "-movflags",
                                              "+faststart", m_media.filePath("clip.mp4")}));
        m_clip = fileBytes(m_media.filePath("clip.mp4"));
        m_indexAtEnd = fileBytes(plain);
        QVERIFY(m_clip.size() > 50'000);
        QVERIFY(MediaFixtures::run("gzip", {"-k", "-n", m_media.filePath("clip.mp4")}));
        m_gzipped = fileBytes(m_media.filePath("clip.mp4.gz"));
        QVERIFY(!m_gzipped.isEmpty());
        QVERIFY(!MediaFixtures::makeHls(m_media.filePath("hls"), 2.0, 1.0).isEmpty());
    }

    void cleanup() { LocaleController::instance().setLocale(QStringLiteral("en")); }

    void savedOnlyWhenWholeMedia_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("failure");  // "" completes; "page", "incomplete" or part of the message
        QTest::addColumn<QString>("locale");   // of the user; "" none chosen yet

        // What already held and must keep holding.
        QTest::newRow("whole file with a length") << "whole"
                                                  << "Original"
                                                  << ""
                                                  << "";
        QTest::newRow("whole file, length unknown, ends with the connection") << "whole, close-delimited"
                                                                              << "Original"
                                                                              << ""
                                                                              << "";
        QTest::newRow("whole file, index at the end, ends with the connection")
            << "index at end, close-delimited"
            << "Best Quality"
            << ""
            << "";
        QTest::newRow("whole file as application/octet-stream") << "octet-stream"
                                                                << "Original"
                                                                << ""
                                                                << "";
        QTest::newRow("206 with all of the file, to a GET without Range") << "whole 206"
                                                                          << "Original"
                                                                          << ""
                                                                          << "";
        QTest::newRow("proxy stream of the whole file") << "proxy whole"
                                                        << "Best Quality"
                                                        << ""
                                                        << "";

        // A 2xx that is not the media.
        QTest::newRow("HTML page as text/html") << "html"
                                                << "Original"
                                                << "page"
                                                << "";
        QTest::newRow("HTML page as video/mp4") << "html as mp4"
                                                << "Original"
                                                << "page"
                                                << "";
        QTest::newRow("HTML page without a Content-Type") << "html untyped"
                                                          << "Best Quality"
                                                          << "page"
                                                          << "";
        QTest::newRow("HTML page, German user") << "html"
                                                << "Original"
                                                << "page"
                                                << "de";
        QTest::newRow("HTML page, for an MP3") << "html"
                                               << "MP3 128kbps"
                                               << "page"
                                               << "";
        QTest::newRow("JSON error") << "json"
                                    << "Original"
                                    << "page"
                                    << "";
        QTest::newRow("Content-Length: 0") << "empty"
                                           << "Original"
                                           << "incomplete"
                                           << "";
        QTest::newRow("proxy stream relaying an HTML page") << "proxy html"
                                                            << "Best Quality"
                                                            << "page"
                                                            << "";
        QTest::newRow("proxy stream relaying a JSON error") << "proxy json"
                                                            << "Best Quality"
                                                            << "page"
                                                            << "";
        QTest::newRow("proxy stream relaying nothing") << "proxy empty"
                                                       << "Best Quality"
                                                       << "incomplete"
                                                       << "";

        // A part of the media reported as the whole.
        QTest::newRow("206 with the first part, to a GET without Range") << "partial 206"
                                                                         << "Original"
                                                                         << "status 206"
                                                                         << "";
        QTest::newRow("Content-Length short of what was sent") << "short length"
                                                               << "Original"
                                                               << "incomplete"
                                                               << "";
        QTest::newRow("no length, closed at 90 %") << "close at 90"
                                                   << "Original"
                                                   << "incomplete"
                                                   << "";
        QTest::newRow("no length, index at the end, closed at 90 %") << "index at end, close at 90"
                                                                     << "Original"
                                                                     << "incomplete"
                                                                     << "";
        QTest::newRow("Content-Encoding: gzip when identity was asked") << "gzip"
                                                                        << "Original"
                                                                        << "encoded (gzip)"
                                                                        << "";

        // An HLS playlist behind a link without ".m3u8".
        QTest::newRow("HLS playlist by its Content-Type") << "hls typed"
                                                          << "Best Quality"
                                                          << ""
                                                          << "";
        QTest::newRow("HLS playlist by its first bytes") << "hls untyped"
                                                         << "Best Quality"
                                                         << ""
                                                         << "";
    }

    void savedOnlyWhenWholeMedia() {
        QFETCH(QString, shape);
        QFETCH(QString, format);
        QFETCH(QString, failure);
        QFETCH(QString, locale);
        if (!locale.isEmpty()) {
            LocaleController::instance().setLocale(locale);
        }
        EngineFixture f;
        const auto [url, proxy, seconds, media] = serve(f, shape);
        QVERIFY2(!url.isEmpty(), qPrintable(shape));

        const DownloadHistoryModel started =
            f.start(url, format, "Clip", qint64(seconds),
                    proxy ? std::optional<QString>(QStringLiteral("tiktok")) : std::nullopt);
        QVERIFY(f.waitForEnd(started.id, 120000));
        const DownloadProgress last = f.eventsOf(started.id).last();

        if (failure.isEmpty()) {
            QVERIFY2(last.isCompleted, qPrintable(last.errorMessage.value_or("-")));
            QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
            QCOMPARE(savedFiles(), QStringList{QFileInfo(started.savePath).fileName()});
            if (!media.isEmpty()) {
                QCOMPARE(fileBytes(started.savePath), media);  // as it was served
            }
            // Picture, sound and the whole length, as ffprobe reads them.
            QCOMPARE(MediaFixtures::probeStream(started.savePath, "v:0", "codec_name"), "h264");
            QCOMPARE(MediaFixtures::probeStream(started.savePath, "a:0", "codec_name"), "aac");
            const QString lasts = MediaFixtures::probe(started.savePath);
            QVERIFY2(std::abs(lasts.section(u'=', 1).toDouble() - seconds) < 0.3, qPrintable(lasts));
            return;
        }
        const std::unique_ptr<AppLocalizations> texts =
            lookupAppLocalizations(locale.isEmpty() ? QStringLiteral("en") : locale);
        const QString expected = failure == "page"         ? texts->downloadServerSentPage()
                                 : failure == "incomplete" ? texts->downloadIncompleteMedia()
                                                           : failure;
        QVERIFY(!last.isCompleted);
        QVERIFY2(last.errorMessage && last.errorMessage->contains(expected),
                 qPrintable(last.errorMessage.value_or("-")));
        QVERIFY(!f.eventTrail(started.id).contains("100:done"));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QCOMPARE(f.notifications->shown.last().body, "Download failed: " + *last.errorMessage);
        // Nothing under the final name, nothing beside it.
        QCOMPARE(savedFiles(), QStringList());
    }

private:
    struct Served {
        QString url;
        bool proxy = false;
        double seconds = kClipSeconds;
        QByteArray media;  // what the saved file must be, byte for byte ("" when not a copy)
    };

    Served serve(EngineFixture& f, const QString& shape) {
        const QString direct = QStringLiteral("/media/clip.mp4");
        const QString proxyPath = QStringLiteral("/api/tiktok/stream");
        const auto atLink = [&](const TestHttpResponse& response, QByteArray media = {}) {
            f.server.routeResponse("GET", direct, response);
            return Served{f.server.url(direct), false, kClipSeconds, std::move(media)};
        };
        const auto viaProxy = [&](const TestHttpResponse& response, QByteArray media = {}) {
            f.server.routeResponse("POST", proxyPath, response);
            return Served{QStringLiteral("https://cdn.example/v/clip.mp4"), true, kClipSeconds,
                          std::move(media)};
        };
        TestHttpResponse response = typed(m_clip, "video/mp4");
        if (shape == "whole") {
            return atLink(response, m_clip);
        }
        if (shape == "whole, close-delimited") {
            response.closeDelimited = true;
            return atLink(response, m_clip);
        }
        if (shape == "index at end, close-delimited") {
            response.body = m_indexAtEnd;
            response.closeDelimited = true;
            return atLink(response, m_indexAtEnd);
        }
        if (shape == "octet-stream") {
            return atLink(typed(m_clip, "application/octet-stream"), m_clip);
        }
        if (shape == "proxy whole") {
            return viaProxy(response, m_clip);
        }
        if (shape == "html") {
            return atLink(typed(kDeniedPage, "text/html; charset=utf-8"));
        }
        if (shape == "html as mp4") {
            return atLink(typed(kDeniedPage, "video/mp4"));
        }
        if (shape == "html untyped") {
            TestHttpResponse untyped;
            untyped.body = kDeniedPage;
            untyped.withoutContentType = true;
            return atLink(untyped);
        }
        if (shape == "json") {
            return atLink(TestHttpResponse::json(kExpired));
        }
        if (shape == "empty") {
            return atLink(typed({}, "video/mp4"));
        }
        if (shape == "proxy html") {
            return viaProxy(typed(kDeniedPage, "text/html"));
        }
        if (shape == "proxy json") {
            return viaProxy(TestHttpResponse::json(kExpired));
        }
        if (shape == "proxy empty") {
            return viaProxy(typed({}, "video/mp4"));
        }
        if (shape == "partial 206" || shape == "whole 206") {
            const qint64 part = shape == "whole 206" ? m_clip.size() : m_clip.size() / 3;
            response.status = 206;
            response.body = m_clip.left(part);
            response.headers.append(qMakePair(
                QByteArray("Content-Range"),
                "bytes 0-" + QByteArray::number(part - 1) + '/' + QByteArray::number(m_clip.size())));
            return atLink(response, shape == "whole 206" ? m_clip : QByteArray());
        }
        if (shape == "short length") {
            response.declaredLength = m_clip.size() - m_clip.size() / 3;
            return atLink(response);
        }
        if (shape == "close at 90") {
            response.closeDelimited = true;
            response.closeAfterBytes = m_clip.size() * 9 / 10;
            return atLink(response);
        }
        if (shape == "index at end, close at 90") {
            response.body = m_indexAtEnd;
            response.closeDelimited = true;
            response.closeAfterBytes = m_indexAtEnd.size() * 9 / 10;
            return atLink(response);
        }
        if (shape == "gzip") {
            response.body = m_gzipped;
            response.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
            return atLink(response);
        }
        if (shape == "hls typed" || shape == "hls untyped") {
            f.server.serveDirectory("/hls/", m_media.filePath("hls"));
            const QByteArray playlist = fileBytes(m_media.filePath("hls/index.m3u8"));
            if (shape == "hls typed") {
                const QString path = QStringLiteral("/hls/manifest(format=m3u8)");
                f.server.routeResponse("GET", path, typed(playlist, "application/vnd.apple.mpegurl"));
                return Served{f.server.url(path), false, 2.0, {}};
            }
            f.server.routeResponse("GET", "/hls/playlist", TestHttpResponse::text(playlist));
            return Served{f.server.url("/hls/playlist?type=hls"), false, 2.0, {}};
        }
        return {};
    }

    QTemporaryDir m_media;
    QByteArray m_clip;
    QByteArray m_indexAtEnd;
    QByteArray m_gzipped;
};

QTEST_GUILESS_MAIN(DownloadServedShapesTest)
#include "tst_download_served_shapes.moc"
