// An HLS master playlist is chosen from before FFmpeg runs: the saved file holds the largest
// picture and its default sound, or the download fails; what was not chosen is never read,
// so its faults never count. Real ffmpeg over the local server, a master of three video-only
// variants and an audio rendition in a subfolder, segments of 0.5 s.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "engine_fixture.h"
#include "infrastructure/service/download_processing_command.h"
#include "platform/paths/app_paths.h"
#include "support/media_fixtures.h"
#include "support/stub_ffmpeg.h"

namespace {

QString entry(const QString& path, const QString& entries) {
    return MediaFixtures::probe(path, entries);
}

// Six seconds of HLS in two-second segments, made in `dir` and served at /hls/ by `f`'s server,
// which sends a tenth of the second segment and then nothing more; false when it could not be
// made.
bool serveStallingHls(EngineFixture& f, const QString& dir) {
    if (MediaFixtures::makeHls(dir, 6.0, 2.0).isEmpty()) {
        return false;
    }
    f.server.serveDirectory("/hls/", dir);
    QFile segment(dir + "/seg_001.ts");
    if (!segment.open(QIODevice::ReadOnly)) {
        return false;
    }
    f.server.routeResponse("GET", "/hls/seg_001.ts", stalled(segment.readAll(), segment.size() / 10));
    return true;
}

// The faults a case puts on the served master (the files named relative to its folder).
enum class Fault { none, missing, cutShort, stalled };

constexpr double kSeconds = 2.0;
constexpr double kSegmentSeconds = 0.5;
}  // namespace

Q_DECLARE_METATYPE(Fault)

class DownloadHlsChoiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { DownloadReadTimeout::set(DownloadReadTimeout::kDefault); }

    void masterIsChosenBeforeFfmpegRuns_data() {
        QTest::addColumn<QString>("file");  // what the fault is put on
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("message");  // part of the failure's message
        QTest::newRow("whole, rendition in a subfolder") << "" << Fault::none << true << "";
        QTest::newRow("rendition's playlist 404") << "media/audio/index.m3u8" << Fault::missing << false
                                                  << "media/audio/index.m3u8 could not be loaded";
        QTest::newRow("best variant's playlist 404")
            << "v0/index.m3u8" << Fault::missing << false << "v0/index.m3u8 could not be loaded";
        QTest::newRow("chosen variant's segment missing")
            << "v0/seg_002.ts" << Fault::missing << false << "HTTP error 404";
        QTest::newRow("rendition's segment missing")
            << "media/audio/seg_001.ts" << Fault::missing << false << "HTTP error 404";
        QTest::newRow("chosen variant's segment cut")
            << "v0/seg_001.ts" << Fault::cutShort << false << "Stream ends prematurely";
        QTest::newRow("rendition's segment cut")
            << "media/audio/seg_002.ts" << Fault::cutShort << false << "Stream ends prematurely";
        QTest::newRow("spare variant's playlist 404") << "v1/index.m3u8" << Fault::missing << true << "";
        QTest::newRow("spare variant's first segment 404") << "v2/seg_000.ts" << Fault::missing << true << "";
        QTest::newRow("spare variant's first segment cut")
            << "v1/seg_000.ts" << Fault::cutShort << true << "";
        QTest::newRow("spare variant's first segment stalled")
            << "v2/seg_000.ts" << Fault::stalled << true << "";
    }
    void masterIsChosenBeforeFfmpegRuns() {
        QFETCH(QString, file);
        QFETCH(Fault, fault);
        QFETCH(bool, completed);
        QFETCH(QString, message);
        EngineFixture f;
        QTemporaryDir media;
        const QString dir = media.path() + "/hls";
        QVERIFY(!MediaFixtures::makeHlsMasterWithAudio(dir,
                                                       {QSize(320, 240), QSize(160, 120), QSize(128, 96)},
                                                       kSeconds, kSegmentSeconds, "media/audio")
                     .isEmpty());
        f.server.serveDirectory("/hls/", dir);
        const QString path = dir + u'/' + file;
        if (fault == Fault::missing) {
            QVERIFY(QFile::remove(path));
        } else if (fault != Fault::none) {
            QFile segment(path);
            QVERIFY(segment.open(QIODevice::ReadOnly));
            TestHttpResponse response;
            response.body = segment.readAll();
            (fault == Fault::cutShort ? response.closeAfterBytes : response.stallAfterBytes) =
                response.body.size() / 2;
            f.server.routeResponse("GET", "/hls/" + file, response);
        }
        const QString runs = media.filePath("runs");
        StubFfmpeg ffmpeg(countedFfmpeg(runs));

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/master.m3u8"), "Best Quality", "Live", qint64(kSeconds));
        QVERIFY(f.waitForEnd(started.id, 120000));

        const DownloadProgress last = f.eventsOf(started.id).last();
        if (!completed) {
            QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
            QVERIFY2(last.errorMessage && last.errorMessage->contains(message) &&
                         last.errorMessage->endsWith("after 3 attempts"),
                     qPrintable(last.errorMessage.value_or("-")));
            QCOMPARE(savedDownloads(), QStringList());
            return;
        }
        QVERIFY2(last.isCompleted, qPrintable(last.errorMessage.value_or("-")));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        QCOMPARE(linesOf(runs).size(), 1);
        // Every frame of the largest variant and all of the rendition's sound.
        QCOMPARE(entry(started.savePath, "stream=width").section('\n', 0, 0), "width=320");
        QCOMPARE(entry(started.savePath, "stream=codec_type"), "codec_type=video\ncodec_type=audio");
        QCOMPARE(entry(started.savePath, "stream=nb_frames").section('\n', 0, 0), "nb_frames=50");
        const double sound =
            entry(started.savePath, "stream=duration").section('\n', 1).section('=', 1).toDouble();
        QVERIFY2(sound > kSeconds - 0.1 && sound < kSeconds + 0.1, qPrintable(QString::number(sound)));
        // Nothing that was not chosen was read.
        for (const TestHttpRequest& request : f.server.requests()) {
            QVERIFY2(!request.path.startsWith("/hls/v1/") && !request.path.startsWith("/hls/v2/"),
                     qPrintable(request.path));
        }
    }

    // Variants whose playlists name the same segments, a master reached through a redirect
    // (its relative URIs name the folder it was redirected to) and a master without renditions
    // (the sound is in the variants): each saved whole, with the picture and the sound.
    void masterShapes_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("variants sharing segment URLs") << "shared";
        QTest::newRow("master behind a redirect") << "redirect";
        QTest::newRow("muxed sound, no EXT-X-MEDIA") << "muxed";
    }
    void masterShapes() {
        QFETCH(QString, shape);
        EngineFixture f;
        QTemporaryDir media;
        const QString dir = media.path() + "/hls";
        QString link = f.server.url("/hls/master.m3u8");
        if (shape == "muxed") {
            QVERIFY(!MediaFixtures::makeHlsMaster(dir, {QSize(160, 120), QSize(320, 240)}, kSeconds,
                                                  kSegmentSeconds)
                         .isEmpty());
        } else {
            QVERIFY(!MediaFixtures::makeHlsMasterWithAudio(dir, {QSize(320, 240), QSize(160, 120)}, kSeconds,
                                                           kSegmentSeconds)
                         .isEmpty());
        }
        if (shape == "shared") {
            // The smaller variant names the larger one's segments; both lists lead to one file each.
            QFile spare(dir + "/v1/index.m3u8");
            QFile chosen(dir + "/v0/index.m3u8");
            QVERIFY(chosen.open(QIODevice::ReadOnly));
            QByteArray text = chosen.readAll();
            text.replace("seg_", "../v0/seg_");
            QVERIFY(spare.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spare.write(text);
            spare.close();
            QVERIFY(QFile::copy(dir + "/v1/index.m3u8", dir + "/v0/shared.m3u8"));
            QFile master(dir + "/master.m3u8");
            QVERIFY(master.open(QIODevice::ReadWrite));
            QByteArray masterText = master.readAll().replace("v0/index.m3u8", "v0/shared.m3u8");
            master.resize(0);
            master.write(masterText);
        }
        if (shape == "redirect") {
            TestHttpResponse moved;
            moved.status = 302;
            moved.headers.append({"Location", f.server.url("/hls/master.m3u8").toUtf8()});
            f.server.routeResponse("GET", "/elsewhere/show.m3u8", moved);
            link = f.server.url("/elsewhere/show.m3u8");
        }
        f.server.serveDirectory("/hls/", dir);

        const DownloadHistoryModel started = f.start(link, "Best Quality", "Live", qint64(kSeconds));
        QVERIFY(f.waitForEnd(started.id, 120000));

        const DownloadProgress last = f.eventsOf(started.id).last();
        QVERIFY2(last.isCompleted, qPrintable(last.errorMessage.value_or("-")));
        QCOMPARE(entry(started.savePath, "stream=width").section('\n', 0, 0), "width=320");
        QCOMPARE(entry(started.savePath, "stream=codec_type"), "codec_type=video\ncodec_type=audio");
        QCOMPARE(entry(started.savePath, "stream=nb_frames").section('\n', 0, 0), "nb_frames=50");
    }

    // A server that stops sending in the middle of a segment: FFmpeg's read gives up after the
    // read timeout and FFmpeg goes on without the rest of it (saying nothing of it); the hole
    // in the copy fails the attempt, which is tried again, then the download fails saying so.
    void silentServerFailsTheDownload() {
        DownloadReadTimeout::set(std::chrono::milliseconds(1000));
        EngineFixture f;
        QTemporaryDir media;
        QVERIFY(serveStallingHls(f, media.path() + "/hls"));

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Live", 6);
        QVERIFY(f.waitForEnd(started.id, 120000));

        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        const QString message = f.eventsOf(started.id).last().errorMessage.value_or("-");
        QVERIFY2(message.startsWith("Exception: Conversion failed: the input could not be read whole") &&
                     message.endsWith("after 3 attempts"),
                 qPrintable(message));
        QVERIFY(f.server.requestCount("/hls/seg_001.ts") >= 3);
        QCOMPARE(savedDownloads(), QStringList());
    }

    // FFmpeg stopped from outside while its read of a segment waits on a silent server: its
    // read gives up after the read timeout, it sees the stop and ends; the download fails
    // naming the signal, and is not tried again.
    void outsideStopWhileASegmentStallsEndsTheRun() {
        DownloadReadTimeout::set(std::chrono::milliseconds(3000));
        EngineFixture f;
        QTemporaryDir media;
        QVERIFY(serveStallingHls(f, media.path() + "/hls"));
        const QString runs = media.filePath("runs");
        StubFfmpeg ffmpeg(countedFfmpeg(runs));

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Live", 6);
        QTRY_VERIFY_WITH_TIMEOUT(f.server.requestCount("/hls/seg_001.ts") >= 1 && linesOf(runs).size() == 1,
                                 30000);
        // FFmpeg has its tenth of the segment and waits for the rest.
        QTest::qWait(500);
        QFile pids(runs);
        QVERIFY(pids.open(QIODevice::ReadOnly));
        QCOMPARE(::kill(static_cast<pid_t>(pids.readAll().trimmed().toLongLong()), SIGTERM), 0);
        QVERIFY(f.waitForEnd(started.id, 60000));

        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        const QString message = f.eventsOf(started.id).last().errorMessage.value_or("-");
        // ffmpeg mostly catches the signal and exits on its own ("stopped from outside"); on a
        // loaded machine it has been seen to die of it instead ("killed by"). Either way the
        // signal is named and the run is not tried again.
        QVERIFY2(
            message.contains(QRegularExpression("(stopped from outside|killed) by signal 15 \\(SIGTERM\\)")),
            qPrintable(message));
        QCOMPARE(linesOf(runs).size(), 1);
        QCOMPARE(savedDownloads(), QStringList());
    }
};

QTEST_GUILESS_MAIN(DownloadHlsChoiceTest)
#include "tst_download_hls_choice.moc"
