/*
 * Exercises FFmpegSessionManager against real ffmpeg runs and small shell stubs. Each test starts
 * sessions from argument lists, optionally with a statistics callback, then awaits a completion
 * result and checks its return code, end signal, logs and the manager's running ids. A unique
 * marker is put in each output path, so processesWithMarker can count the ffmpeg processes that
 * belong to one test and prove none are left over. main doubles as a child application: when the
 * mode variable is set it runs runChild instead of the tests, which is how
 * noSessionOutlivesTheApplication launches this same binary as the application that owns a
 * session.
 */
#include <signal.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "process_scan.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"
#include "support/test_http_server.h"

namespace {
// main reads this variable: any non-empty value makes the process act as the child, with the value
// ("quit" or "killed") choosing how it ends.
const char* kChildModeVariable = "KLIPVANE_FFMPEG_CHILD_MODE";
const char* kChildMarkerVariable = "KLIPVANE_FFMPEG_CHILD_MARKER";

// An endless real-time encode into `output`, so a session runs until it is ended.
QStringList endlessEncode(const QString& output) {
    // -re paces reading at the input's own rate and testsrc lasts 600 seconds, so at real speed
    // the run outlasts any test. The output comes last, so a marker in its path appears in the
    // process's arguments.
    return {QStringLiteral("-re"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("testsrc=size=160x120:rate=25:duration=600"),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-preset"),
            QStringLiteral("ultrafast"),
            QStringLiteral("-y"),
            output};
}

// Prepends a /bin/sh shebang to `body` and returns `path`, or an empty string if the file cannot
// be opened for writing.
QString writeScript(const QString& path, const QByteArray& body) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write("#!/bin/sh\n" + body);
    file.close();
    // Permissions are set only after close. Owner-only read, write and execute are enough for this
    // process to launch the script as a program.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The application side of the exit tests: starts an endless session, says "running" once it
// reports progress, then quits normally or waits to be killed.
int runChild(const QString& mode, const QString& marker) {
    // QCoreApplication keeps a reference to argc, so argc and argv must outlive `app`; they are
    // locals of this function, which runs the event loop to its end.
    int argc = 1;
    char name[] = "child";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Uses the shared instance rather than a local manager; it is this instance's session whose
    // end on application exit the parent checks.
    auto& manager = FFmpegSessionManager::instance();
    bool announced = false;
    manager.start(endlessEncode(marker), [&](const FFmpegStatistics&) {
        // The callback runs for every progress report, so the flag makes sure the parent reads
        // exactly one "running" line.
        if (announced) {
            return;
        }
        announced = true;
        std::fputs("running\n", stdout);
        // stdout to a pipe is block-buffered; without the flush the parent's waitForReadyRead
        // would not see the line while the child keeps running.
        std::fflush(stdout);
        if (mode == QLatin1String("quit")) {
            // Queued, so the quit happens from the event loop after the callback has returned, not
            // inside the manager's report delivery.
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        }
    });
    return app.exec();
}
}  // namespace

class SessionTest : public QObject {
    Q_OBJECT
private:
    // Holds every fixture and output of the run; it is removed when the test object is destroyed.
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // QSignalSpy can only record signal arguments of a registered type; the completed signal
        // spied on later carries an FFmpegSessionResult.
        qRegisterMetaType<FFmpegSessionResult>();
    }

    void convertReportsRisingStatisticsAndWritesAPlayableFile() {
        const QString input = MediaFixtures::makeVideo(path(QStringLiteral("source.mp4")), 4.0, 320, 240);
        QVERIFY(!input.isEmpty());
        const QString output = path(QStringLiteral("converted.mkv"));
        FFmpegSessionManager manager;
        QList<FFmpegStatistics> reports;
        // Read at four times real speed with frequent reports, so the run reports several times.
        auto session =
            manager.start({QStringLiteral("-readrate"), QStringLiteral("4"), QStringLiteral("-i"), input,
                           QStringLiteral("-stats_period"), QStringLiteral("0.1"), QStringLiteral("-c:v"),
                           QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                           QStringLiteral("-y"), output},
                          [&](const FFmpegStatistics& s) { reports.append(s); });
        // awaitTask blocks until the session ends; reports are collected by the callback
        // meanwhile.
        const FFmpegSessionResult result = awaitTask(session->completion());

        QCOMPARE(result.returnCode, std::optional<int>(0));
        QVERIFY(result.isSuccess());
        QCOMPARE(result.sessionId, session->id());
        QVERIFY2(result.logs.contains(QLatin1String("Output #0")), qPrintable(result.logs));
        // A 4-second input read at four times real speed takes about one second, which at a
        // 0.1-second stats period leaves room for roughly ten reports, so three is a loose lower
        // bound.
        QVERIFY2(reports.size() >= 3, qPrintable(QString::number(reports.size())));
        for (qsizetype i = 1; i < reports.size(); ++i) {
            QVERIFY(reports[i].timeMs >= reports[i - 1].timeMs);
            QCOMPARE(reports[i].sessionId, session->id());
        }
        // Non-decreasing alone would pass with all-equal times; this demands actual progress
        // between the first and last report.
        QVERIFY(reports.first().timeMs < reports.last().timeMs);
        QVERIFY(reports.last().finalReport);
        QVERIFY(reports.last().size > 0);
        // The final report's time must be within 250 ms of the 4000 ms input length, showing the
        // whole input was encoded.
        QVERIFY(qAbs(reports.last().timeMs - 4000) < 250);
        // The result keeps a copy of the last report the callback received, not a different or
        // later one.
        QCOMPARE(result.lastStatistics, std::optional<FFmpegStatistics>(reports.last()));

        const MediaProbe probe = awaitTask(manager.probe(output));
        QVERIFY(probe.formatName.contains(QLatin1String("matroska")));
        QVERIFY(qAbs(probe.durationMs - 4000) < 250);
        const auto video = probe.firstStream(MediaStreamKind::Video);
        QVERIFY(video);
        QCOMPARE(video->codecName, QStringLiteral("h264"));
        QCOMPARE(video->width, 320);
        QCOMPARE(video->height, 240);
        QCOMPARE(probe.firstStream(MediaStreamKind::Audio)->codecName, QStringLiteral("vorbis"));
    }

    void cancelEndsTheSessionWith255AndLeavesNoProcess() {
        // One marker shared by both output names, so a single scan counts both sessions'
        // processes.
        const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString first = path(QStringLiteral("first-%1.mp4").arg(marker));
        const QString second = path(QStringLiteral("second-%1.mp4").arg(marker));
        FFmpegSessionManager manager;
        int firstReports = 0;
        int secondReports = 0;
        auto a = manager.start(endlessEncode(first), [&](const FFmpegStatistics&) { ++firstReports; });
        auto b = manager.start(endlessEncode(second), [&](const FFmpegStatistics&) { ++secondReports; });
        QVERIFY(a->id() != b->id());
        // Waiting for a report from each session ensures both ffmpeg processes exist before they
        // are counted.
        QTRY_VERIFY_WITH_TIMEOUT(firstReports > 0 && secondReports > 0, 20000);
        QCOMPARE(processesWithMarker(marker).size(), 2);

        manager.cancel(a->id());
        const FFmpegSessionResult cancelled = awaitTask(a->completion());
        QCOMPARE(cancelled.returnCode, std::optional<int>(kFFmpegCancelCode));
        QVERIFY(cancelled.isCancel());
        QVERIFY(!b->isFinished());
        // After a's completion only b is still listed as running.
        QCOMPARE(manager.runningSessionIds(), QList<FFmpegSessionId>{b->id()});
        // ffmpeg was asked, not killed: it closed the file it was writing.
        QVERIFY(QFileInfo(first).size() > 0);

        manager.cancelAll();
        QCOMPARE(awaitTask(b->completion()).returnCode, std::optional<int>(kFFmpegCancelCode));
        QVERIFY(manager.runningSessionIds().isEmpty());
        // Both processes are gone once their completions have been delivered.
        QVERIFY(processesWithMarker(marker).isEmpty());
        manager.cancel(a->id());  // a finished id is ignored
    }

    void cancelKillsAProcessThatIgnoresTerminate() {
        // The stub ignores SIGTERM, loops to leave the last argument in `last`, writes its own pid
        // there, then execs sleep, which keeps that pid.
        const QString script =
            writeScript(path(QStringLiteral("stubborn.sh")),
                        "trap '' TERM\nfor last; do :; done\necho $$ > \"$last\"\nexec sleep 60\n");
        const QString pidFile = path(QStringLiteral("stubborn.pid"));
        FFmpegSessionManager manager;
        manager.setFFmpegPath(script);
        // A short grace period, so the manager moves past the ignored terminate request within the
        // test's time.
        manager.setCancelGracePeriod(std::chrono::milliseconds(300));
        auto session = manager.start({pidFile});
        // Waits until the stub has written its pid before reading it.
        QTRY_VERIFY(QFileInfo(pidFile).size() > 0);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().trimmed().toLongLong();
        QVERIFY(processExists(pid));

        manager.cancel(session->id());
        // Even when the process had to be killed, a cancel this application asked for still
        // reports the cancel code.
        QCOMPARE(awaitTask(session->completion()).returnCode, std::optional<int>(kFFmpegCancelCode));
        QVERIFY(!processExists(pid));  // killed and reaped, not even a zombie
    }

    // Only a stop this application asked for is a cancel. ffmpeg stopped by someone else
    // (a user's kill, the OOM killer) ends as a failure that names the signal: on SIGTERM it
    // closes its output and exits 255, the very code of a cancel.
    void stopFromOutsideIsAFailureNamingTheSignal_data() {
        // Each row pairs a signal with the exit code expected (none for SIGKILL) and the line the
        // logs must end with.
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<std::optional<int>>("code");
        QTest::addColumn<QString>("line");
        QTest::newRow("SIGTERM") << int(SIGTERM) << std::optional<int>(255)
                                 << QStringLiteral(
                                        "ffmpeg failed: stopped from outside by signal 15 (SIGTERM), "
                                        "exit code 255");
        QTest::newRow("SIGKILL") << int(SIGKILL) << std::optional<int>()
                                 << QStringLiteral("ffmpeg failed: killed by signal 9 (SIGKILL)");
    }
    void stopFromOutsideIsAFailureNamingTheSignal() {
        QFETCH(int, signalNumber);
        QFETCH(std::optional<int>, code);
        QFETCH(QString, line);
        const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
        FFmpegSessionManager manager;
        int reports = 0;
        auto session = manager.start(endlessEncode(path(QStringLiteral("outside-%1.mp4").arg(marker))),
                                     [&](const FFmpegStatistics&) { ++reports; });
        QTRY_VERIFY_WITH_TIMEOUT(reports > 0, 20000);
        const QList<ScannedProcess> found = processesWithMarker(marker);
        QCOMPARE(found.size(), 1);
        // The signal goes straight to the ffmpeg process found by its marker, without the manager
        // taking part.
        QCOMPARE(::kill(pid_t(found.first().pid), signalNumber), 0);

        const FFmpegSessionResult result = awaitTask(session->completion());
        QVERIFY(!result.isCancel());
        QVERIFY(!result.isSuccess());
        QCOMPARE(result.returnCode, code);
        QCOMPARE(result.endSignal, std::optional<int>(signalNumber));
        // On failure only the last 300 characters of the logs are printed, which is where the
        // expected line should be.
        QVERIFY2(result.logs.trimmed().endsWith(line), qPrintable(result.logs.right(300)));
        QVERIFY(manager.runningSessionIds().isEmpty());

        // The same run stopped by this application is a cancel, whatever ffmpeg returned.
        int cancelledReports = 0;
        // The same manager starts a second run after the first one ended by outside signal.
        auto ours = manager.start(endlessEncode(path(QStringLiteral("ours-%1.mp4").arg(marker))),
                                  [&](const FFmpegStatistics&) { ++cancelledReports; });
        QTRY_VERIFY_WITH_TIMEOUT(cancelledReports > 0, 20000);
        manager.cancel(ours->id());
        const FFmpegSessionResult cancelled = awaitTask(ours->completion());
        QVERIFY(cancelled.isCancel());
        // A cancel carries no end signal, unlike the outside stop above.
        QCOMPARE(cancelled.endSignal, std::nullopt);
        QCOMPARE(cancelled.endText(), QStringLiteral("cancelled"));
    }

    void abnormalEndReportsNoCodeWithTheReason_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("reason");
        // The missing-program row fails at start; the crash row's script writes to stderr and then
        // kills itself with SIGSEGV, so both end without an exit code.
        QTest::newRow("missing program") << QStringLiteral("/nonexistent/bin/ffmpeg")
                                         << QStringLiteral("Failed to start /nonexistent/bin/ffmpeg");
        QTest::newRow("crash") << writeScript(path(QStringLiteral("crash.sh")),
                                              "echo 'about to fail' >&2\nkill -SEGV $$\n")
                               << QStringLiteral(
                                      "about to fail\ncrash.sh failed: killed by signal 11 (SIGSEGV)");
    }

    void abnormalEndReportsNoCodeWithTheReason() {
        QFETCH(QString, program);
        QFETCH(QString, reason);
        FFmpegSessionManager manager;
        manager.setFFmpegPath(program);
        // -version ends quickly on a real ffmpeg, so any failure here comes from the program
        // itself.
        const FFmpegSessionResult result = awaitTask(manager.execute({QStringLiteral("-version")}));
        QCOMPARE(result.returnCode, std::nullopt);
        QVERIFY(!result.isSuccess() && !result.isCancel());
        // A missing return code is written as "null".
        QCOMPARE(result.returnCodeText(), QStringLiteral("null"));
        QVERIFY2(result.logs.contains(reason), qPrintable(result.logs));
        QVERIFY(manager.runningSessionIds().isEmpty());
    }

    void argumentsWithSpacesQuotesAndApostrophesStayWhole() {
        // A folder name with an apostrophe, double quotes and $HOME: any shell-style splitting or
        // expansion would change the path.
        const QString folder = path(QStringLiteral("it's a \"dir\" $HOME"));
        QVERIFY(QDir().mkpath(folder));
        const QString input = MediaFixtures::makeVideo(folder + QStringLiteral("/in put 'x' \"y\".mp4"), 1.0);
        QVERIFY(!input.isEmpty());
        // A file name beginning with '-' and holding ';', quotes, $(...), backticks and a glob;
        // the file: prefix makes ffmpeg read it with its file protocol.
        const QString output = folder + QStringLiteral("/-out; rm -rf 'z' \"q\" $(id) `id` *.mkv");
        FFmpegSessionManager manager;
        const FFmpegSessionResult result = awaitTask(
            manager.execute({QStringLiteral("-i"), input, QStringLiteral("-c"), QStringLiteral("copy"),
                             QStringLiteral("-y"), QStringLiteral("file:") + output}));
        QVERIFY2(result.isSuccess(), qPrintable(result.logs));
        // The result's arguments keep the last argument exactly as passed.
        QCOMPARE(result.arguments.last(), QStringLiteral("file:") + output);
        // Exactly the input and the output exist in the folder, so no stray file was created from
        // a split or expanded argument.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        // probe is given the plain path, without the file: prefix.
        const MediaProbe probe = awaitTask(manager.probe(output));
        QVERIFY(probe.hasVideo() && probe.hasAudio());
    }

    void completionIsDeliveredAfterTheStartingCallReturns_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<std::optional<int>>("code");
        QTest::newRow("ends normally") << QStringLiteral("ffmpeg") << std::optional<int>(0);
        // A program that cannot start must still deliver its result asynchronously, with no return
        // code.
        QTest::newRow("fails to start") << QStringLiteral("/nonexistent/ffmpeg") << std::optional<int>();
    }

    void completionIsDeliveredAfterTheStartingCallReturns() {
        QFETCH(QString, program);
        QFETCH(std::optional<int>, code);
        FFmpegSessionManager manager;
        manager.setFFmpegPath(program);
        bool done = false;
        std::optional<int> returnCode;
        const QStringList arguments{QStringLiteral("-version")};
        // Built outside the coroutine: gcc 12 rejects a braced list of string literals inside one.
        auto run = [&]() -> QCoro::Task<> {
            const FFmpegSessionResult result = co_await manager.execute(arguments);
            returnCode = result.returnCode;
            done = true;
        };
        // Calling the lambda starts the coroutine, which suspends at co_await until the manager
        // delivers the result.
        auto task = run();
        // Checked right after the call returns: completion must not arrive synchronously, even for
        // a program that fails to start.
        QVERIFY(!done);
        // QTRY_VERIFY runs the event loop until the result arrives.
        QTRY_VERIFY(done);
        QCOMPARE(returnCode, code);

        // The same holds for a signal listener connected right after start().
        auto session = manager.start({QStringLiteral("-version")});
        // The spy connects only after start() has returned, yet must still catch the completed
        // signal.
        QSignalSpy completed(session.get(), &FFmpegSession::completed);
        QVERIFY(!session->isFinished());
        QVERIFY(completed.wait(10000));
        // The first recorded emission's first argument is the result.
        QCOMPARE(completed.first().first().value<FFmpegSessionResult>().returnCode, code);
    }

    // Each probe method is tried on a local path and on the same clip served over HTTP.
    void probeReadsFormatAndStreams_data() {
        QTest::addColumn<bool>("overHttp");
        QTest::addColumn<FFmpegSessionManager::ProbeMethod>("method");
        QTest::newRow("local file") << false << FFmpegSessionManager::ProbeMethod::InProcess;
        QTest::newRow("http") << true << FFmpegSessionManager::ProbeMethod::InProcess;
        QTest::newRow("local file, ffprobe") << false << FFmpegSessionManager::ProbeMethod::FFprobe;
        QTest::newRow("http, ffprobe") << true << FFmpegSessionManager::ProbeMethod::FFprobe;
    }

    void probeReadsFormatAndStreams() {
        QFETCH(bool, overHttp);
        QFETCH(FFmpegSessionManager::ProbeMethod, method);
        const QString clip = MediaFixtures::makeVideo(path(QStringLiteral("probe/clip.mp4")), 2.0, 160, 120);
        QVERIFY(!clip.isEmpty());
        TestHttpServer server;
        QVERIFY(server.listen());
        // Files under the probe folder are served below /media/, so clip.mp4 is reachable at
        // /media/clip.mp4.
        server.serveDirectory(QStringLiteral("/media/"), path(QStringLiteral("probe")));
        FFmpegSessionManager manager;
        manager.setProbeMethod(method);
        const MediaProbe probe =
            awaitTask(manager.probe(overHttp ? server.url(QStringLiteral("/media/clip.mp4")) : clip));
        QVERIFY(probe.formatName.contains(QLatin1String("mp4")));
        QVERIFY(qAbs(probe.durationMs - 2000) < 100);
        QVERIFY(probe.size > 0);
        // The clip must have exactly two streams, one video and one audio.
        QCOMPARE(probe.streams.size(), 2);
        const auto video = probe.firstStream(MediaStreamKind::Video);
        QVERIFY(video);
        QCOMPARE(video->codecName, QStringLiteral("h264"));
        QCOMPARE(video->width, 160);
        QCOMPARE(video->height, 120);
        const auto audio = probe.firstStream(MediaStreamKind::Audio);
        QVERIFY(audio);
        QCOMPARE(audio->codecName, QStringLiteral("aac"));
        QCOMPARE(audio->sampleRate, 44100);
    }

    void probeFailuresThrow_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<FFmpegSessionManager::ProbeMethod>("method");
        QTest::addColumn<QString>("ffprobe");
        QTest::addColumn<QString>("message");
        const auto inProcess = FFmpegSessionManager::ProbeMethod::InProcess;
        const auto ffprobe = FFmpegSessionManager::ProbeMethod::FFprobe;
        QTest::newRow("missing file")
            << path(QStringLiteral("none.mp4")) << inProcess << QStringLiteral("ffprobe")
            << QStringLiteral("No such file or directory");
        QTest::newRow("other scheme")
            << QStringLiteral("ftp://127.0.0.1/a.mp4") << inProcess << QStringLiteral("ffprobe")
            << QStringLiteral("Unsupported media address");
        QTest::newRow("missing file, ffprobe")
            << path(QStringLiteral("none.mp4")) << ffprobe << QStringLiteral("ffprobe")
            << QStringLiteral("No such file or directory");
        QTest::newRow("other scheme, ffprobe")
            << QStringLiteral("ftp://127.0.0.1/a.mp4") << ffprobe << QStringLiteral("ffprobe")
            << QStringLiteral("Unsupported media address");
        // The only row with a broken ffprobe path; it uses the FFprobe method, so the path is
        // actually launched.
        QTest::newRow("missing ffprobe")
            << path(QStringLiteral("none.mp4")) << ffprobe << QStringLiteral("/nonexistent/ffprobe")
            << QStringLiteral("Failed to start /nonexistent/ffprobe");
    }

    void probeFailuresThrow() {
        QFETCH(QString, input);
        QFETCH(FFmpegSessionManager::ProbeMethod, method);
        QFETCH(QString, ffprobe);
        QFETCH(QString, message);
        FFmpegSessionManager manager;
        manager.setProbeMethod(method);
        manager.setFFprobePath(ffprobe);
        // Probe failures must surface as an AppException thrown out of awaitTask.
        try {
            awaitTask(manager.probe(input));
            // Reached only when the probe returned a result instead of throwing.
            QFAIL("probe did not throw");
        } catch (const AppException& error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void noSessionOutlivesTheApplication_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("quits") << QStringLiteral("quit");
        QTest::newRow("is killed") << QStringLiteral("killed");
    }

    void noSessionOutlivesTheApplication() {
        QFETCH(QString, mode);
        // The marker is the output path itself, made unique by a 32-digit UUID, so the scan finds
        // only this child's ffmpeg.
        const QString marker =
            path(QStringLiteral("exit-%1.mp4").arg(QUuid::createUuid().toString(QUuid::Id128)));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildModeVariable), mode);
        environment.insert(QString::fromLatin1(kChildMarkerVariable), marker);
        child.setProcessEnvironment(environment);
        // The child inherits the mode and marker variables, so this same binary runs runChild
        // instead of the tests.
        child.start(QCoreApplication::applicationFilePath(), {});
        // The child prints "running" only once its session has reported progress.
        QVERIFY(child.waitForReadyRead(20000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("running"));
        if (mode == QLatin1String("killed")) {
            // Confirms the child's ffmpeg exists before the child is killed without any chance to
            // clean up.
            QCOMPARE(processesWithMarker(marker).size(), 1);
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        }
        QVERIFY(child.waitForFinished(20000));
        if (mode == QLatin1String("quit")) {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            // Checked without retrying: after a normal quit the session must already be over when
            // the child's exit is seen.
            QVERIFY(processesWithMarker(marker).isEmpty());  // ended before the application exited
        } else {
            // Retried, since the session ends only some time after its parent has died.
            QTRY_VERIFY(processesWithMarker(marker).isEmpty());  // the kernel ends it with its parent
        }
    }
};

// A hand-written main instead of a test macro, so the binary can also run as the child
// application.
int main(int argc, char** argv) {
    const QString mode = qEnvironmentVariable(kChildModeVariable);
    if (!mode.isEmpty()) {
        return runChild(mode, qEnvironmentVariable(kChildMarkerVariable));
    }
    // Test mode: the application object must exist before qExec runs the slots.
    QCoreApplication app(argc, argv);
    SessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_session.moc"
