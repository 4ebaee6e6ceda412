/*
 * Engine tests for the FFmpeg step of a download. An EngineFixture serves made clips, an HLS
 * folder or non-media bytes from its local HTTP server. Each test starts a download with a format
 * label, waits for it to end, and then checks the event trail, record status, log, probed output
 * and documents folder. The real FFmpeg handles the HLS copy, rescale, MP3 and failure cases.
 * FakeRunnerScope installs a scripted FakeFFmpegRunner for the cancel, delete and probe-order
 * tests, and a RecordingFileSystem captures the order of removes, renames and flushes.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine_fixture.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/media_fixtures.h"
#include "support/recording_file_system.h"

namespace {
// Bytes that are neither media nor text: FFmpeg is handed them (and the real one refuses them).
const QByteArray kNotMedia("\x01\x02\x03\x04not a video at all\x7f", 23);

// Lists the plain files in the documents folder. Tests compare it with exactly the saved file, so
// a leftover .temp or staging file there fails them.
QStringList savedFiles() {
    return QDir(AppPaths::documentsDir()).entryList(QDir::Files);
}

// Keeps the progress of the "Processing..." events only, in their order, so the caller can check
// their range and that they never go back.
QStringList processingValues(const QList<DownloadProgress>& events) {
    QStringList values;
    for (const auto& event : events) {
        if (event.statusText == QStringLiteral("Processing...")) {
            values << QString::number(event.progress);
        }
    }
    return values;
}

// Serves a media file made for the test at /media/<name>.
QString serveClip(EngineFixture& f, const QString& dir, const QString& name, double seconds = 2.0) {
    // The clip is 320x240 and lasts the given number of seconds; its path is also what the route
    // serves.
    const QString path = MediaFixtures::makeVideo(dir + "/" + name, seconds, 320, 240);
    TestHttpResponse response;
    response.filePath = path;
    f.server.routeResponse("GET", "/media/" + name, response);
    return f.server.url("/media/" + name);
}

// A scripted runner whose one FFmpeg run writes "converted" and stays running until the test
// releases or cancels it.
std::shared_ptr<FakeFFmpegRunner> runnerWithOneHeldRun(QList<qint64> statisticsTimesMs = {}) {
    auto runner = std::make_shared<FakeFFmpegRunner>();
    FakeFFmpegScript script;
    // The run neither ends nor reports success until the test calls release or cancels it. Until
    // then it has written "converted" and reports the given statistics times.
    script.holdUntilReleased = true;
    script.outputBytes = QByteArray("converted");
    script.statisticsTimesMs = std::move(statisticsTimesMs);
    runner->enqueue(script);
    return runner;
}

// Installs a scripted FFmpeg runner for one test, whatever way the test ends.
struct FakeRunnerScope {
    // Sets the instance in the constructor and resets it to nullptr in the destructor. A test that
    // returns early from a failed QVERIFY still gives the next test the default runner.
    explicit FakeRunnerScope(std::shared_ptr<FakeFFmpegRunner> runner) {
        FFmpegRunner::setInstance(std::move(runner));
    }
    ~FakeRunnerScope() { FFmpegRunner::setInstance(nullptr); }
};
}  // namespace

class DownloadProcessingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hlsIsCopiedByFfmpegFromThePlaylist() {
        EngineFixture f;
        QTemporaryDir media;
        // makeHls returns an empty result when it could not build the playlist.
        QVERIFY(!MediaFixtures::makeHls(media.path() + "/hls", 2.0).isEmpty());
        f.server.serveDirectory("/hls/", media.path() + "/hls");
        LogCapture log;

        // The fourth argument is the length in seconds that the link states.
        const DownloadHistoryModel started =
            f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Live", 2);
        QVERIFY(f.waitForEnd(started.id));

        const QStringList trail = f.eventTrail(started.id);
        // Trail entries read "progress:status". HLS jumps from 1 Connecting straight to 50
        // Processing with no Downloading stage, because FFmpeg reads the playlist itself.
        QCOMPARE(trail.mid(0, 2), (QStringList{"1:Connecting...", "50:Processing..."}));
        QCOMPARE(trail.last(), "100:done");
        QVERIFY(!trail.join(',').contains("Downloading..."));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        QVERIFY(f.record(started.id)->fileSize > 0);
        // The logged arguments must match exactly: the protocol whitelist, rw_timeout 15000000 µs
        // (15 s, as ffmpeg reads it), a stream copy, and output to the staging path rather than
        // the save path.
        QVERIFY(log.contains(
            "ffmpeg command: -protocol_whitelist http,https,tls,tcp,crypto -rw_timeout 15000000 -i " +
            f.server.url("/hls/index.m3u8") + " -c copy -y " +
            FFmpegStagedOutput::stagingPathFor(started.savePath)));
        QVERIFY(log.contains("FFmpeg success"));
        // The probe answers "key=value"; the part after '=' is the duration, which for a 2 s clip
        // must fall between 1.5 and 2.5.
        const double seconds = MediaFixtures::probe(started.savePath).section('=', 1).toDouble();
        QVERIFY2(seconds > 1.5 && seconds < 2.5, qPrintable(QString::number(seconds)));
        // Only the final file remains, so the staging output was renamed away.
        QCOMPARE(savedFiles(), QStringList{QFileInfo(started.savePath).fileName()});
        // Nothing in the served folder was touched.
        QVERIFY(QFile::exists(media.path() + "/hls/index.m3u8"));
    }

    // The saved file and its folder are written through to the disk after its last rename,
    // before the download counts as completed and before the fetched input is deleted; with
    // or without an FFmpeg step ("*" is the file's name, "~" the folder's).
    void savedFileIsOnTheDiskAfterItsRename_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("steps");
        // A plain download only renames its file into place, then flushes the file and its folder.
        QTest::newRow("moved into place")
            << "Best Quality" << QStringList{"replace *", "flush *", "flush folder ~"};
        // "*" stands for the saved file's name; the whole pattern is swapped for the real staging
        // name below.
        const QString staging = "*.klipvane-partial";
        // With FFmpeg the staging file is cleared, written and flushed before the rename into
        // place. The fetched input is removed only after both flushes.
        QTest::newRow("made by FFmpeg")
            << "MP3 128kbps"
            << QStringList{"remove " + staging, "flush " + staging, "flush folder ~", "replace *",
                           "flush *",           "flush folder ~",   "remove *.temp"};
    }
    void savedFileIsOnTheDiskAfterItsRename() {
        QFETCH(QString, format);
        QFETCH(QStringList, steps);
        EngineFixture f;
        QTemporaryDir media;
        const QString url = serveClip(f, media.path(), "clip.mp4");
        const auto recording = std::make_shared<RecordingFileSystem>();
        FileSystem::setInstance(recording);

        const DownloadHistoryModel started = f.start(url, format, "Saved", 2);
        QVERIFY(f.waitForEnd(started.id));
        // Reset as soon as the download has ended, so the recorded steps are only those of this
        // run.
        FileSystem::setInstance(nullptr);

        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        const QFileInfo saved(started.savePath);
        QStringList expected;
        // The step is taken by value, so the replacements below do not alter the test data.
        for (QString step : steps) {
            // The staging placeholder is replaced first, with the name stagingPathFor gives;
            // replacing "*" first would leave ".klipvane-partial" behind.
            if (step.contains(".klipvane-partial")) {
                step.replace("*.klipvane-partial",
                             QFileInfo(FFmpegStagedOutput::stagingPathFor(started.savePath)).fileName());
            }
            // "~" becomes the last component of the saved file's folder.
            expected << step.replace("*", saved.fileName()).replace("~", saved.dir().dirName());
        }
        QCOMPARE(recording->steps(), expected);
    }

    void rescaleTo480Lines() {
        EngineFixture f;
        QTemporaryDir media;
        const QString url = serveClip(f, media.path(), "clip.mp4");
        // "480p" scales the 320x240 clip to 480 lines, and keeping the 4:3 shape makes it 640
        // wide.
        const DownloadHistoryModel started = f.start(url, "480p", "Scaled", 2);
        QVERIFY(f.waitForEnd(started.id));

        QCOMPARE(f.eventTrail(started.id).last(), "100:done");
        QCOMPARE(MediaFixtures::probe(started.savePath, "stream=height"), "height=480");
        // Only the first line is taken, since the probe may print one line per stream.
        QCOMPARE(MediaFixtures::probe(started.savePath, "stream=width").section('\n', 0, 0), "width=640");
        // Processing values stay within 50..99 and never go back.
        const QStringList values = processingValues(f.eventsOf(started.id));
        // Processing starts at 50, which is where the HLS trail also shows it.
        QCOMPARE(values.first(), "50");
        int previous = 50;
        for (const QString& value : values) {
            QVERIFY(value.toInt() >= previous && value.toInt() <= 99);
            previous = value.toInt();
        }
        for (const auto& shown : f.notifications->shown) {
            if (shown.title.startsWith("Processing... ")) {
                // A title reads "Processing... N%": section(' ', 1) gives "N%", chopped(1) drops
                // the '%', and N must be a multiple of 5.
                QCOMPARE(shown.title.section(' ', 1).chopped(1).toInt() % 5, 0);
            }
        }
        QCOMPARE(savedFiles(), QStringList{QFileInfo(started.savePath).fileName()});
    }

    void mp3At320k() {
        EngineFixture f;
        QTemporaryDir media;
        const QString url = serveClip(f, media.path(), "song.mp4");
        const DownloadHistoryModel started = f.start(url, "MP3 320kbps", "Song", 2);
        // The extension is fixed when the download starts, before any conversion.
        QVERIFY(started.savePath.endsWith(".mp3"));
        QVERIFY(f.waitForEnd(started.id));

        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        QCOMPARE(MediaFixtures::probe(started.savePath, "stream=codec_name"), "codec_name=mp3");
        // 320kbps appears as 320000 bits per second.
        QCOMPARE(MediaFixtures::probe(started.savePath, "stream=bit_rate"), "bit_rate=320000");
        // The fetched input at savePath + ".temp" is removed once it is converted.
        QVERIFY(!QFile::exists(started.savePath + ".temp"));
    }

    void ffmpegFailureFailsTheDownload() {
        EngineFixture f;
        // Non-media bytes are served so that the real FFmpeg refuses them.
        f.server.routeResponse("GET", "/media/garbage.mp4", TestHttpResponse::text(kNotMedia));
        LogCapture log;
        const DownloadHistoryModel started = f.start(f.server.url("/media/garbage.mp4"), "720p", "Bad", 2);
        QVERIFY(f.waitForEnd(started.id));

        const DownloadProgress last = f.eventsOf(started.id).last();
        // A failed download reports progress 0 in its last event.
        QCOMPARE(last.progress, 0);
        QVERIFY2(last.errorMessage->startsWith("Exception: Conversion failed: "),
                 qPrintable(*last.errorMessage));
        // The message carries FFmpeg's reason after the prefix, not the prefix alone.
        QVERIFY(last.errorMessage->size() > QStringLiteral("Exception: Conversion failed: ").size());
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        // The failure notification repeats the event's error message.
        QCOMPARE(f.notifications->shown.last().body, "Download failed: " + *last.errorMessage);
        QVERIFY(log.contains("FFmpeg failed: "));
        QVERIFY(log.contains("❌ [_downloadFile] Unexpected error: Exception: Conversion failed: "));
        QVERIFY(!QFile::exists(started.savePath + ".temp"));
    }

    // Cancel reaches the processing too: FFmpeg is stopped, nothing is saved and the record
    // stays canceled.
    void cancelDuringProcessingStopsFfmpeg() {
        EngineFixture f;
        // The held run reports statistics times of 500 and 1000 ms.
        auto runner = runnerWithOneHeldRun({500, 1000});
        FakeRunnerScope scope(runner);
        f.server.routeResponse("GET", "/media/a.mp4", TestHttpResponse::text(kNotMedia));

        const DownloadHistoryModel started = f.start(f.server.url("/media/a.mp4"), "720p", "A", 2);
        // Waits up to 20 s for the run to start, so the cancel lands during processing.
        QTRY_VERIFY_WITH_TIMEOUT(!runner->runningIds().isEmpty(), 20000);
        const FFmpegSessionId session = runner->runningIds().first();
        // Blocks until the cancel task itself has finished.
        awaitTask(f.engine->cancelDownload(started.id));
        QVERIFY(f.waitForEnd(started.id));

        // Exactly the one running session was canceled.
        QCOMPARE(runner->cancelledIds(), QList<FFmpegSessionId>{session});
        QCOMPARE(f.record(started.id)->status, DownloadStatus::canceled);
        const QStringList trail = f.eventTrail(started.id);
        QVERIFY(!trail.contains("100:done"));
        QVERIFY(!trail.contains("0:error"));
        QVERIFY(savedFiles().isEmpty());
        // For a fetched file, FFmpeg's first arguments name the .temp input.
        QCOMPARE(runner->calls().first().mid(0, 2), (QStringList{"-i", started.savePath + ".temp"}));
    }

    // FFmpeg starts while the input is still being read; the output is judged only once that
    // read is in, and a cancel does not wait for it.
    void inputIsReadWhileFfmpegRuns() {
        // Each pass uses a fresh fixture and runner: first the download is let finish, then it is
        // canceled.
        for (const bool cancel : {false, true}) {
            EngineFixture f;
            auto runner = runnerWithOneHeldRun();
            // Probes are held so that the input probe stays pending while FFmpeg runs.
            runner->holdProbes();
            FakeRunnerScope scope(runner);
            f.server.routeResponse("GET", "/media/a.mp4", TestHttpResponse::text(kNotMedia));

            const DownloadHistoryModel started = f.start(f.server.url("/media/a.mp4"), "720p", "A", 2);
            QTRY_VERIFY_WITH_TIMEOUT(!runner->runningIds().isEmpty(), 20000);
            // So far only the input has been probed.
            QCOMPARE(runner->probeCalls(), QStringList{started.savePath + ".temp"});
            MediaProbe probe;
            probe.durationMs = 2000;
            probe.streams = {MediaStreamInfo{0, MediaStreamKind::Video, "h264", 1280, 720}};
            // Both the input and the staging output get the same answer: 2000 ms with one 1280x720
            // h264 stream.
            runner->setProbe(started.savePath + ".temp", probe);
            runner->setProbe(FFmpegStagedOutput::stagingPathFor(started.savePath), probe);

            if (cancel) {
                awaitTask(f.engine->cancelDownload(started.id));
                QVERIFY(f.waitForEnd(started.id));
                QCOMPARE(f.record(started.id)->status, DownloadStatus::canceled);
                QVERIFY(savedFiles().isEmpty());
                // The held probes are released only after the cancel has ended; processEvents lets
                // their answers arrive into the already canceled download.
                runner->releaseProbes();
                QCoreApplication::processEvents();
                continue;
            }
            // Ending the run alone does not finish the download: after 100 ms nothing is saved and
            // there is still one probe call, because the output check waits for the input probe.
            runner->release(runner->runningIds().first());
            QTest::qWait(100);
            QVERIFY(!QFile::exists(started.savePath));
            QCOMPARE(runner->probeCalls().size(), 1);
            runner->releaseProbes();
            QVERIFY(f.waitForEnd(started.id));
            QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
            // The second probe, of the output, comes only after the input probe is in.
            QCOMPARE(runner->probeCalls().size(), 2);
            QVERIFY(QFile::exists(started.savePath));
        }
    }

    // A record deleted while FFmpeg runs: its output is removed instead of being reported.
    void recordDeletedDuringProcessingDropsTheOutput() {
        EngineFixture f;
        auto runner = runnerWithOneHeldRun();
        FakeRunnerScope scope(runner);
        f.server.routeResponse("GET", "/media/a.mp4", TestHttpResponse::text(kNotMedia));

        // An MP3 format ensures an FFmpeg step runs.
        const DownloadHistoryModel started = f.start(f.server.url("/media/a.mp4"), "MP3 128kbps", "A", 2);
        QTRY_VERIFY_WITH_TIMEOUT(!runner->runningIds().isEmpty(), 20000);
        awaitTask(f.engine->deleteDownload(started.id));
        // The delete stops FFmpeg; a run that still ends reports into nothing.
        if (!runner->runningIds().isEmpty()) {
            runner->release(runner->runningIds().first());
        }
        QVERIFY(f.waitForEnd(started.id));

        // The deleted record no longer exists.
        QVERIFY(!f.record(started.id));
        QVERIFY(!f.eventTrail(started.id).contains("100:done"));
        QVERIFY(savedFiles().isEmpty());
        // The last notification shown is not a success one.
        QVERIFY(!f.notifications->shown.last().title.startsWith("✅"));
    }
};

// Runs with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(DownloadProcessingTest)
#include "tst_download_processing.moc"
