// What a download must prove before it counts as completed: the whole input was read, the
// streams and the length of the saved file, and an end of FFmpeg that nobody here asked for is
// a failure, never a cancel.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>

#include "engine_fixture.h"
#include "platform/paths/app_paths.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/media_fixtures.h"
#include "support/stub_ffmpeg.h"

namespace {
QStringList savedFiles() {
    return QDir(AppPaths::documentsDir()).entryList(QDir::Files | QDir::Hidden);
}

// Installs a scripted FFmpeg runner for one test, whatever way the test ends.
struct FakeRunnerScope {
    explicit FakeRunnerScope(std::shared_ptr<FakeFFmpegRunner> runner) {
        FFmpegRunner::setInstance(std::move(runner));
    }
    ~FakeRunnerScope() { FFmpegRunner::setInstance(nullptr); }
};

MediaProbe probeOf(qint64 durationMs, bool video, bool audio) {
    MediaProbe probe;
    probe.durationMs = durationMs;
    if (video) {
        probe.streams.append(MediaStreamInfo{0, MediaStreamKind::Video, QStringLiteral("h264"), 160, 120});
    }
    if (audio) {
        probe.streams.append(MediaStreamInfo{1, MediaStreamKind::Audio, QStringLiteral("aac")});
    }
    return probe;
}

// The staged output's probe, set as the run starts (its name is the run's last argument).
void probeOutputAs(const std::shared_ptr<FakeFFmpegRunner>& runner, const MediaProbe& output) {
    FakeFFmpegRunner* raw = runner.get();
    raw->onStart = [raw, output] { raw->setProbe(raw->calls().last().last(), output); };
}

const QString kGapLine = QStringLiteral("[hls @ 0x55d15347d1c0] Failed to open segment 2 of playlist 0");

// A media playlist at /live/index.m3u8 that states no length (so it says nothing of the
// output's), for runs of a scripted FFmpeg.
QString serveLivePlaylist(EngineFixture& f) {
    f.server.routeResponse("GET", QStringLiteral("/live/index.m3u8"),
                           TestHttpResponse::text("#EXTM3U\n#EXTINF:0,\nseg_000.ts\n#EXT-X-ENDLIST\n"));
    return f.server.url(QStringLiteral("/live/index.m3u8"));
}
}  // namespace

Q_DECLARE_METATYPE(MediaProbe)
Q_DECLARE_METATYPE(std::optional<MediaProbe>)

class DownloadProofTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A playlist whose segments answer 404: ffmpeg skips them, exits 0 and writes a file that
    // still spans the whole timeline. The run is tried again, then the download fails saying
    // why; nothing is saved.
    void hlsWithMissingSegmentsIsNotCompleted() {
        EngineFixture f;
        QTemporaryDir media;
        const QString dir = media.path() + "/hls";
        QVERIFY(!MediaFixtures::makeHls(dir, 4.0, 1.0).isEmpty());
        QVERIFY(QFile::remove(dir + "/seg_001.ts"));
        QVERIFY(QFile::remove(dir + "/seg_003.ts"));
        f.server.serveDirectory("/hls/", dir);
        LogCapture log;

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Live", 4);
        QVERIFY(f.waitForEnd(started.id, 120000));

        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        const DownloadProgress last = f.eventsOf(started.id).last();
        QVERIFY(!last.isCompleted);
        QVERIFY2(last.errorMessage && last.errorMessage->contains("HTTP error 404") &&
                     last.errorMessage->endsWith("after 3 attempts"),
                 qPrintable(last.errorMessage.value_or("-")));
        QVERIFY(!f.eventTrail(started.id).contains("100:done"));
        // Three runs of ffmpeg, every one asking for the missing segment again.
        QVERIFY(f.server.requestCount("/hls/seg_003.ts") >= 3);
        QVERIFY(log.contains("Attempt 1 of 3 missed parts of the input"));
        QVERIFY(log.contains("Attempt 2 of 3 missed parts of the input"));
        QCOMPARE(savedFiles(), QStringList());
    }

    // The same playlist served whole is saved (the check does not refuse good runs).
    void wholePlaylistIsCompleted() {
        EngineFixture f;
        QTemporaryDir media;
        const QString dir = media.path() + "/hls";
        QVERIFY(!MediaFixtures::makeHls(dir, 4.0, 1.0).isEmpty());
        f.server.serveDirectory("/hls/", dir);

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Live", 4);
        QVERIFY(f.waitForEnd(started.id, 60000));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        QCOMPARE(savedFiles(), QStringList{QFileInfo(started.savePath).fileName()});
    }

    // The real ffmpeg stopped by someone else's SIGTERM while it waits for the first segment of
    // a slow playlist: it says it could not load that segment, but the stop is why it ended.
    // The download fails naming the signal and ffmpeg is not run again (a second run would get
    // the segment at once).
    void outsideStopWhileOpeningTheFirstSegmentIsNotRetried() {
        EngineFixture f;
        QTemporaryDir media;
        const QString dir = media.path() + "/hls";
        QVERIFY(!MediaFixtures::makeHls(dir, 2.0, 1.0).isEmpty());
        f.server.serveDirectory("/hls/", dir);
        auto asked = std::make_shared<std::atomic<int>>(0);
        const QString first = dir + "/seg_000.ts";
        f.server.route("GET", "/hls/seg_000.ts", [asked, first](const TestHttpRequest& request) {
            TestHttpResponse response;
            // The engine's look at the segment's head is answered; FFmpeg's read is not.
            if (request.header("Range") != "bytes=0-1023" && asked->fetch_add(1) == 0) {
                response.delayMs = -1;  // the first read waits for ever
            } else {
                response.filePath = first;
            }
            return response;
        });
        const QString runs = media.filePath("runs");
        // The link is not probed (that would wait on the segment too); outputs are.
        StubFfmpeg ffmpeg(countedFfmpeg(runs), QString::fromLatin1(StubFfmpeg::kLastArgument) +
                                                   "case \"$last\" in http*) exit 1;;\n"
                                                   "*) exec /usr/bin/ffprobe \"$@\";;\nesac\n");

        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Live", 2);
        QTRY_VERIFY_WITH_TIMEOUT(asked->load() >= 1, 30000);
        const QStringList pids = linesOf(runs);
        QCOMPARE(pids.size(), 1);
        QCOMPARE(::kill(static_cast<pid_t>(pids.first().toLongLong()), SIGTERM), 0);
        QVERIFY(f.waitForEnd(started.id, 60000));

        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        const QString message = f.eventsOf(started.id).last().errorMessage.value_or("-");
        QVERIFY2(message.startsWith("Exception: Conversion failed: ") &&
                     message.contains("stopped from outside by signal 15 (SIGTERM)") &&
                     !message.contains("could not be read whole"),
                 qPrintable(message));
        QCOMPARE(linesOf(runs).size(), 1);
        QCOMPARE(savedFiles(), QStringList());
    }

    // Only ffmpeg's own diagnostics of the input count, and a gap that goes away on a second
    // run is no failure.
    void inputGapsAreRetriedThenFail_data() {
        QTest::addColumn<QStringList>("logs");  // one per run
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("message");
        QTest::newRow("gap every time")
            << QStringList{kGapLine, kGapLine, kGapLine} << 3 << false
            << "Exception: Conversion failed: the input could not be read whole (" + kGapLine +
                   ") after 3 attempts";
        QTest::newRow("404 of a segment")
            << QStringList{"[http @ 0x1] HTTP error 404 Not Found", "[http @ 0x2] HTTP error 404 Not Found",
                           "[http @ 0x3] HTTP error 404 Not Found"}
            << 3 << false
            << "Exception: Conversion failed: the input could not be read whole ([http @ 0x3] HTTP error 404 "
               "Not Found) after 3 attempts";
        QTest::newRow("gap, then whole") << QStringList{kGapLine, QString()} << 2 << true << QString();
        QTest::newRow("first segment, exit 1, then whole")
            << QStringList{"[hls @ 0xab] Error when loading first segment 'http://x/seg_000.ts'\nConversion failed!",
                           QString()}
            << 2 << true << QString();
        QTest::newRow("a title with the words")
            << QStringList{"Input #0, hls\n  Metadata:\n    title           : [hls @ 0x1] Failed to open segment "
                           "2 of playlist 0\n                    : HTTP error 404"}
            << 1 << true << QString();
    }
    void inputGapsAreRetriedThenFail() {
        QFETCH(QStringList, logs);
        QFETCH(int, runs);
        QFETCH(bool, completed);
        QFETCH(QString, message);
        EngineFixture f;
        auto runner = std::make_shared<FakeFFmpegRunner>();
        for (const QString& text : logs) {
            const bool failedRun = text.contains("Conversion failed!");
            runner->enqueue({.returnCode = failedRun ? 1 : 0,
                             .logs = text,
                             .outputBytes = failedRun ? std::nullopt : std::optional<QByteArray>("ts")});
        }
        FakeRunnerScope scope(runner);
        const QString url = serveLivePlaylist(f);
        runner->setProbe(url, probeOf(4000, true, true));

        probeOutputAs(runner, probeOf(4000, true, true));
        const DownloadHistoryModel started = f.start(url, "Best Quality", "Live", 4);
        QVERIFY(f.waitForEnd(started.id, 60000));

        QCOMPARE(runner->calls().size(), runs);
        QCOMPARE(f.record(started.id)->status,
                 completed ? DownloadStatus::completed : DownloadStatus::failed);
        if (!completed) {
            QCOMPARE(f.eventsOf(started.id).last().errorMessage.value_or("-"), message);
            QCOMPARE(savedFiles(), QStringList());
        }
    }

    // What the server writes (a tag ffmpeg skips, the links in its lines) never makes a
    // failure: a run that exited 0 with a proven output is completed. ffmpeg's words about
    // writing its output only name a failure the proof found.
    void serverTextNeverFailsAProvenRun_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("logs");
        QTest::addColumn<bool>("proven");      // the output can be read
        QTest::addColumn<QString>("message");  // empty: completed
        const QString skipped = QStringLiteral(
            "[hls @ 0x55a4c3e0e940] Skip ('#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=35000,"
            "URI=\"iframes/No space left on device/index.m3u8\"')");
        QTest::newRow("skipped tag naming a full disk") << 0 << skipped << true << QString();
        QTest::newRow("link in a parse_playlist error")
            << 0
            << "[hls @ 0x5600] parse_playlist error Server returned 404 Not Found "
               "[http://127.0.0.1:8080/No space left on device/v1/index.m3u8]"
            << true << QString();
        QTest::newRow("link in a keepalive line")
            << 0
            << "[hls @ 0x5600] keepalive request failed for 'http://127.0.0.1:8080/Disk quota "
               "exceeded/seg_001.ts' "
               "with error: 'Server returned 404 Not Found' when opening url, retrying with new connection"
            << true << QString();
        QTest::newRow("full disk while writing, output broken")
            << 0 << skipped + "\n[mp4 @ 0x5601] Error writing trailer of out.mp4: No space left on device"
            << false << "Exception: Conversion failed: No space left on device";
        QTest::newRow("skipped tag naming a full disk, run failed")
            << 1 << skipped + "\nout.mp4: Invalid argument\nConversion failed!" << false
            << "Exception: Conversion failed: " + skipped + "\nout.mp4: Invalid argument\nConversion failed!";
    }
    void serverTextNeverFailsAProvenRun() {
        QFETCH(int, code);
        QFETCH(QString, logs);
        QFETCH(bool, proven);
        QFETCH(QString, message);
        EngineFixture f;
        auto runner = std::make_shared<FakeFFmpegRunner>();
        runner->enqueue({.returnCode = code, .logs = logs, .outputBytes = QByteArray("media")});
        FakeRunnerScope scope(runner);
        const QString url = serveLivePlaylist(f);
        runner->setProbe(url, probeOf(4000, true, true));
        if (proven) {
            probeOutputAs(runner, probeOf(4000, true, true));
        }

        const DownloadHistoryModel started = f.start(url, "Best Quality", "Live", 4);
        QVERIFY(f.waitForEnd(started.id, 60000));

        QCOMPARE(runner->calls().size(), 1);
        if (message.isEmpty()) {
            QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
            QCOMPARE(savedFiles(), QStringList{QFileInfo(started.savePath).fileName()});
            return;
        }
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QCOMPARE(f.eventsOf(started.id).last().errorMessage.value_or("-"), message);
        QCOMPARE(savedFiles(), QStringList());
    }

    // An input that cannot be probed still asks for the streams of the chosen format and for
    // the link's length; a stream copy of a probed input keeps its length within
    // max(1.5 s, 1 %), a re-encode within max(1.5 s, 5 %).
    void savedFileMustHoldWhatTheFormatNeeds_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<qint64>("linkSeconds");
        QTest::addColumn<std::optional<MediaProbe>>("input");  // none: the input cannot be read
        QTest::addColumn<MediaProbe>("output");
        QTest::addColumn<QString>("message");  // empty: completed
        const std::optional<MediaProbe> unread;
        QTest::newRow("unprobed, video format, audio only")
            << "Best Quality" << qint64(4) << unread << probeOf(4000, false, true)
            << "Exception: Conversion failed: the output has no video stream";
        QTest::newRow("unprobed, audio format, video only")
            << "M4A" << qint64(4) << unread << probeOf(4000, true, false)
            << "Exception: Conversion failed: the output has no audio stream";
        QTest::newRow("unprobed, shorter than the link says")
            << "Best Quality" << qint64(20) << unread << probeOf(4000, true, true)
            << "Exception: Conversion failed: the output lasts 4.0 s instead of 20.0 s";
        QTest::newRow("unprobed, video as the link says")
            << "Best Quality" << qint64(4) << unread << probeOf(4000, true, false) << QString();
        QTest::newRow("copy of 10 min loses 10 s")
            << "Best Quality" << qint64(0) << std::optional<MediaProbe>(probeOf(600000, true, true))
            << probeOf(590000, true, true)
            << "Exception: Conversion failed: the output lasts 590.0 s instead of 600.0 s";
        QTest::newRow("copy of 10 min within 1 %")
            << "Best Quality" << qint64(0) << std::optional<MediaProbe>(probeOf(600000, true, true))
            << probeOf(595000, true, true) << QString();
        QTest::newRow("copy of 4 s within 1.5 s")
            << "Best Quality" << qint64(0) << std::optional<MediaProbe>(probeOf(4000, true, true))
            << probeOf(2600, true, true) << QString();
        QTest::newRow("re-encode of 10 min within 5 %")
            << "480p" << qint64(0) << std::optional<MediaProbe>(probeOf(600000, true, true))
            << probeOf(590000, true, true) << QString();
    }
    void savedFileMustHoldWhatTheFormatNeeds() {
        QFETCH(QString, format);
        QFETCH(qint64, linkSeconds);
        QFETCH(std::optional<MediaProbe>, input);
        QFETCH(MediaProbe, output);
        QFETCH(QString, message);
        EngineFixture f;
        auto runner = std::make_shared<FakeFFmpegRunner>();
        runner->enqueue({.outputBytes = QByteArray("media")});
        FakeRunnerScope scope(runner);
        const QString url = serveLivePlaylist(f);
        if (input) {
            runner->setProbe(url, *input);
        }

        probeOutputAs(runner, output);
        const DownloadHistoryModel started = f.start(url, format, "Live", linkSeconds);
        QVERIFY(f.waitForEnd(started.id, 60000));

        QCOMPARE(runner->calls().size(), 1);
        if (message.isEmpty()) {
            QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
            QVERIFY(QFile::exists(started.savePath));
            return;
        }
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QCOMPARE(f.eventsOf(started.id).last().errorMessage.value_or("-"), message);
        QCOMPARE(savedFiles(), QStringList());
    }

    // ffmpeg stopped by someone else (a user's kill, the OOM killer): the download fails
    // naming the signal; it is neither cancelled nor left downloading.
    void ffmpegStoppedFromOutsideFailsTheDownload_data() {
        QTest::addColumn<QString>("stub");
        QTest::addColumn<QString>("named");
        // What ffmpeg 5.1 does on SIGTERM: it closes its output, says so and exits 255.
        QTest::newRow("SIGTERM")
            << QString::fromLatin1(StubFfmpeg::kLastArgument) +
                   "printf 'half' > \"$last\"\n"
                   "echo 'Exiting normally, received signal 15.' >&2\nexit 255\n"
            << "ffmpeg failed: stopped from outside by signal 15 (SIGTERM), exit code 255";
        QTest::newRow("SIGKILL") << QString::fromLatin1(StubFfmpeg::kLastArgument) +
                                        "printf 'half' > \"$last\"\nkill -KILL $$\n"
                                 << "ffmpeg failed: killed by signal 9 (SIGKILL)";
        // What the run could not read before the stop is no gap to try again.
        QTest::newRow("SIGKILL after a 404") << QString::fromLatin1(StubFfmpeg::kLastArgument) +
                                                    "echo '[http @ 0x55d1] HTTP error 404 Not Found' >&2\n"
                                                    "printf 'half' > \"$last\"\nkill -KILL $$\n"
                                             << "ffmpeg failed: killed by signal 9 (SIGKILL)";
        QTest::newRow("SIGTERM after a missing segment")
            << QString::fromLatin1(StubFfmpeg::kLastArgument) + "echo '" + kGapLine +
                   "' >&2\n"
                   "printf 'half' > \"$last\"\n"
                   "echo 'Exiting normally, received signal 15.' >&2\nexit 255\n"
            << "ffmpeg failed: stopped from outside by signal 15 (SIGTERM), exit code 255";
    }
    void ffmpegStoppedFromOutsideFailsTheDownload() {
        QFETCH(QString, stub);
        QFETCH(QString, named);
        EngineFixture f;
        QTemporaryDir counts;
        const QString runs = counts.filePath("runs");
        StubFfmpeg ffmpeg(QStringLiteral("echo run >> '%1'\n").arg(runs) + stub);

        const DownloadHistoryModel started = f.start(serveLivePlaylist(f), "Best Quality", "Live", 4);
        QVERIFY(f.waitForEnd(started.id, 60000));

        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        const DownloadProgress last = f.eventsOf(started.id).last();
        QVERIFY2(last.errorMessage && last.errorMessage->startsWith("Exception: Conversion failed: ") &&
                     last.errorMessage->contains(named) &&
                     !last.errorMessage->contains("could not be read whole"),
                 qPrintable(last.errorMessage.value_or("-")));
        QCOMPARE(linesOf(runs).size(), 1);
        QVERIFY(f.eventTrail(started.id).contains("0:error"));
        QVERIFY(f.notifications->shown.last().body.startsWith("Download failed: "));
        QCOMPARE(savedFiles(), QStringList());
    }
};

QTEST_GUILESS_MAIN(DownloadProofTest)
#include "tst_download_proof.moc"
