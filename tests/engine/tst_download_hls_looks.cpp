// The looks at HLS segments' heads while FFmpeg reads them, against the local server and the
// real ffmpeg: a look costs its head whatever the server does with the range, and a look that
// finds a segment lost stops FFmpeg's run at once, as the input gap it would end in.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine_fixture.h"
#include "l10n/locale_controller.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"
#include "support/stub_ffmpeg.h"

namespace {
const QByteArray kExpiredPage = "<html><body>403 token expired</body></html>";
// The long list's length (in segments of about half a second), and how long the server waits
// before it answers FFmpeg each.
constexpr double kLongSeconds = 30.0;
constexpr int kFfmpegSegmentDelayMs = 150;
// The size of a large segment: its media, then MPEG-TS null packets, which readers skip.
constexpr qint64 kLargeSegmentBytes = 8 * 1024 * 1024;
// What a look may cost at most, with the sockets' buffers between the server and the engine.
constexpr qint64 kMostLookBytes = 1024 * 1024;
// How many looks the engine has in flight at once.
constexpr int kLooksAtOnce = 4;

// Whether libavformat (FFmpeg's run or a probe of the input) asked, not a look.
bool byFfmpeg(const TestHttpRequest& request) {
    return request.header("user-agent").startsWith("Lavf");
}

QString segmentName(int at) {
    return QStringLiteral("seg_%1.ts").arg(at, 3, 10, QLatin1Char('0'));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A segment padded to `size` with null packets (PID 0x1FFF).
QByteArray padded(QByteArray segment, qint64 size) {
    QByteArray packet(188, '\xFF');
    packet[0] = '\x47';
    packet[1] = '\x1F';
    packet[2] = '\xFF';
    packet[3] = '\x10';
    while (segment.size() + packet.size() <= size) {
        segment += packet;
    }
    return segment;
}

// The segments of a playlist's text with their paths under `prefix`.
QByteArray playlistUnder(const QString& folder, const QString& prefix) {
    return readFile(folder + "/index.m3u8").replace("seg_", prefix.toUtf8() + "seg_");
}
}  // namespace

class DownloadHlsLooksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        LocaleController::instance().setLocale(QStringLiteral("en"));
        QVERIFY(m_media.isValid());
        QVERIFY(!MediaFixtures::makeHls(m_media.path() + "/short", 2.0, 1.0, 160, 90).isEmpty());
        QVERIFY(!MediaFixtures::makeHls(m_media.path() + "/long", kLongSeconds, 0.5, 160, 90).isEmpty());
        m_longSegments = int(readFile(m_media.path() + "/long/index.m3u8").count("#EXTINF"));
        QVERIFY2(m_longSegments >= 50, qPrintable(QString::number(m_longSegments)));
    }

    // A server that ignores the range answers every look with the whole segment (or refuses the
    // range, and the look asks again without one): the look reads its head and drops the rest.
    void looksReadOnlyTheHead_data() {
        QTest::addColumn<bool>("refusesRange");
        QTest::newRow("range ignored: 200 with the whole segment") << false;
        QTest::newRow("range refused: 416, then the whole segment") << true;
    }
    void looksReadOnlyTheHead() {
        QFETCH(bool, refusesRange);
        EngineFixture f;
        const QString folder = m_media.path() + "/short";
        f.server.routeResponse("GET", "/hls/index.m3u8",
                               TestHttpResponse::text(playlistUnder(folder, "/big/")));
        for (int at = 0; at < 2; ++at) {
            const QByteArray body = padded(readFile(folder + '/' + segmentName(at)), kLargeSegmentBytes);
            QVERIFY(body.size() > kLargeSegmentBytes - 188);
            f.server.route("GET", "/big/" + segmentName(at),
                           [body, refusesRange](const TestHttpRequest& request) {
                               const QByteArray range = request.header("range");
                               if (refusesRange && !range.isEmpty() && !range.endsWith('-')) {
                                   return TestHttpResponse::text("range not satisfiable", 416);
                               }
                               TestHttpResponse whole;
                               whole.body = body;
                               // The sockets on loopback would otherwise buffer megabytes.
                               whole.sendBufferBytes = 64 * 1024;
                               return whole;
                           });
        }
        QTemporaryDir work;
        StubFfmpeg ffmpeg(countedFfmpeg(work.filePath("runs")));

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Show", 2);
        QVERIFY(f.waitForEnd(started.id, 120000));
        QVERIFY2(f.eventsOf(started.id).last().isCompleted,
                 qPrintable(f.eventsOf(started.id).last().errorMessage.value_or("-")));

        const QList<TestHttpRequest> requests = f.server.requests();
        const QList<qint64> sent = f.server.sentBytes();
        int looks = 0;
        for (qsizetype at = 0; at < requests.size(); ++at) {
            if (!requests.at(at).path.startsWith("/big/") || byFfmpeg(requests.at(at))) {
                continue;
            }
            ++looks;
            QVERIFY2(
                sent.at(at) < kMostLookBytes,
                qPrintable(
                    QStringLiteral("a look at %1 cost %2 bytes").arg(requests.at(at).path).arg(sent.at(at))));
        }
        // Each segment looked at once (a refused range: twice).
        QCOMPARE(looks, refusesRange ? 4 : 2);
    }

    // Segment 3 of sixty answers with a page while FFmpeg reads the list slowly: the look at it
    // stops each run long before FFmpeg reaches the end of the list, and the download fails as
    // an input gap after the same three runs, with the same text; never as a cancel.
    void lostSegmentStopsTheRun() {
        EngineFixture f;
        serveLongList(f, 3);
        QTemporaryDir work;
        const QString runs = work.filePath("runs");
        StubFfmpeg ffmpeg(countedFfmpeg(runs));

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Show", qint64(kLongSeconds));
        QVERIFY(f.waitForEnd(started.id, 240000));

        const DownloadProgress last = f.eventsOf(started.id).last();
        QVERIFY(last.errorMessage);
        const QString lost = f.server.url("/s/" + segmentName(3));
        QCOMPARE(
            *last.errorMessage,
            QStringLiteral("Exception: Conversion failed: the input could not be read whole (the segment %1 "
                           "is no media (it begins with \"<html><body>403 token expired</body></ht\")) "
                           "after 3 attempts")
                .arg(lost));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QCOMPARE(linesOf(runs).size(), 3);
        // Three whole reads would ask for every segment three times; no run came near the end.
        int read = 0;
        for (const TestHttpRequest& request : f.server.requests()) {
            if (byFfmpeg(request) && request.path.startsWith("/s/")) {
                ++read;
                QVERIFY2(request.path != "/s/" + segmentName(m_longSegments - 1),
                         "FFmpeg read the whole list");
            }
        }
        QVERIFY2(read < m_longSegments, qPrintable(QString::number(read)));
        QCOMPARE(savedDownloads(), QStringList());
        QCOMPARE(QDir(AppPaths::temporaryDir()).entryList({"hls_*"}, QDir::Files), QStringList());
    }

    // A user's cancel during such a run reads as a cancel, and leaves nothing behind.
    void cancelDuringTheLooksIsACancel() {
        EngineFixture f;
        serveLongList(f, -1);
        QTemporaryDir work;
        StubFfmpeg ffmpeg(countedFfmpeg(work.filePath("runs")));

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Show", qint64(kLongSeconds));
        const auto ffmpegReads = [&f] {
            int read = 0;
            for (const TestHttpRequest& request : f.server.requests()) {
                read += byFfmpeg(request) && request.path.startsWith("/s/") ? 1 : 0;
            }
            return read;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ffmpegReads() >= 8, 60000);
        awaitTask(f.engine->cancelDownload(started.id));
        QVERIFY(f.waitForEnd(started.id, 60000));

        QCOMPARE(f.record(started.id)->status, DownloadStatus::canceled);
        const QStringList trail = f.eventTrail(started.id);
        QVERIFY(!trail.contains("100:done"));
        QVERIFY(!trail.contains("0:error"));
        QCOMPARE(savedDownloads(), QStringList());
        QCOMPARE(QDir(AppPaths::temporaryDir()).entryList({"hls_*"}, QDir::Files), QStringList());
    }

    // FFmpeg fails at once while the server never answers a look: the failure is the exit's,
    // known as soon as FFmpeg ends, and no look at the rest of the list (each waiting for its
    // timeout) comes before it. Only the looks in flight when FFmpeg ended were asked.
    void failedRunIsNotHeldUpByTheLooks() {
        EngineFixture f;
        serveLongList(f, -1, -1);
        StubFfmpeg ffmpeg(QStringLiteral("echo 'stub ffmpeg gives up' >&2\nexit 1\n"));

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Show", qint64(kLongSeconds));
        QVERIFY(f.waitForEnd(started.id, 60000));

        const DownloadProgress last = f.eventsOf(started.id).last();
        QVERIFY(last.errorMessage);
        QVERIFY2(last.errorMessage->contains("stub ffmpeg gives up"), qPrintable(*last.errorMessage));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        int looks = 0;
        for (const TestHttpRequest& request : f.server.requests()) {
            looks += !byFfmpeg(request) && request.path.startsWith("/s/") ? 1 : 0;
        }
        QVERIFY2(looks <= kLooksAtOnce, qPrintable(QString::number(looks)));
        QCOMPARE(savedDownloads(), QStringList());
    }

private:
    // The list of sixty half-second segments; FFmpeg's reads of a segment wait a moment, the
    // looks' wait `lookDelayMs` (-1: never answered). Segment `page` (none when negative)
    // answers with a page.
    void serveLongList(EngineFixture& f, int page, int lookDelayMs = 0) {
        const QString folder = m_media.path() + "/long";
        f.server.routeResponse("GET", "/hls/index.m3u8",
                               TestHttpResponse::text(playlistUnder(folder, "/s/")));
        for (int at = 0; at < m_longSegments; ++at) {
            const QString file = folder + '/' + segmentName(at);
            const bool isPage = at == page;
            f.server.route("GET", "/s/" + segmentName(at),
                           [file, isPage, lookDelayMs](const TestHttpRequest& request) {
                               TestHttpResponse response =
                                   isPage ? TestHttpResponse::text(kExpiredPage) : TestHttpResponse();
                               if (!isPage) {
                                   response.filePath = file;
                               }
                               response.delayMs = byFfmpeg(request) ? kFfmpegSegmentDelayMs : lookDelayMs;
                               return response;
                           });
        }
    }

    QTemporaryDir m_media;
    int m_longSegments = 0;
};

QTEST_GUILESS_MAIN(DownloadHlsLooksTest)
#include "tst_download_hls_looks.moc"
