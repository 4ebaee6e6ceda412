#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "features/gallery/data/gallery_media_exporter.h"
#include "features/gallery/presentation/widgets/gallery_watermark_sheet.h"
#include "infrastructure/service/stale_work_files.h"
#include "platform/core/quit_signals.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/work_file_locks.h"
#include "platform/files/work_file_registry.h"
#include "platform/logging/logger.h"
#include "process_scan.h"
#include "support/media_fixtures.h"
#include "support/wait_for_task.h"

// Nothing of a run stays behind: a quit in the middle of an export (a signal, the session's
// end) deletes its staged output and work files, and what a killed run left is swept at the
// next start, by name and only names the app makes.
namespace {
const char* kChildFolderVariable = "KLIPVANE_TEST_LEFTOVER_FOLDER";
// "<documents>\n<temporary>": the child is another instance running in that home.
const char* kLiveInstanceVariable = "KLIPVANE_TEST_LIVE_INSTANCE";
const QString kLiveEdit = QStringLiteral("edited_1718000000000.mkv");
const qint64 kLiveResultMs = 1718000000000;

void touch(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("x");
    }
}

// The child: an export writing its staged output, with an overlay image beside it, until a
// signal quits the application the way the host's does.
int runChild(const QString& folder) {
    int argc = 1;
    char name[] = "child";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QuitSignals::install();
    const QString target = folder + QStringLiteral("/edited_1718000000000.mkv");
    auto output = std::make_shared<FFmpegStagedOutput>(target);
    auto overlay = std::make_shared<WorkFileGuard>(folder + QStringLiteral("/watermark_1718000000000.png"));
    touch(overlay->path());
    // A minute of real-time encoding: still running when the signal comes.
    const QStringList arguments{"-re",
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=160x120:rate=10:duration=60",
                                "-c:v",
                                "libx264",
                                "-f",
                                "matroska",
                                "-y",
                                output->stagingPath()};
    spawn([](std::shared_ptr<FFmpegStagedOutput> output, QStringList arguments) -> QCoro::Task<> {
        auto running = output->run(arguments, FFmpegOutputExpectation{});
        co_await std::move(running);
    }(output, arguments));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The staging file exists (empty) before FFmpeg starts: its process tells it runs.
        if (!processesWithMarker(output->stagingPath()).isEmpty()) {
            poll.stop();
            QFile out;
            out.open(stdout, QIODevice::WriteOnly);
            out.write("running\n");
            out.flush();
        }
    });
    poll.start(20);
    return QCoreApplication::exec();
}

void say(const QByteArray& line) {
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    out.write(line + '\n');
    out.flush();
}

// The child of the two-instance test: an instance of another data folder in the same home,
// with one work file of each kind in use the way the application makes it: a video edit's
// staged output FFmpeg is writing, an unsaved gallery result, a text overlay and a Save's
// partial copy in progress. It names them, one a line, then says "running" and waits.
int runLiveInstance(const QString& documents, const QString& temporary) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "instance";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    const QString input = MediaFixtures::makeVideo(temporary + QStringLiteral("/../input.mp4"));
    if (input.isEmpty()) {
        return 2;
    }
    GalleryMediaExporter::Environment environment{[temporary] { return temporary; },
                                                  [] { return kLiveResultMs; }};
    GalleryMediaExporter exporter(FFmpegRunner::instance(), environment);
    const QString result =
        TestTasks::waitFor(exporter.exportMedia(input, GalleryMediaKind::video, "MP4", 0, false, false));
    const QString overlay = GalleryWatermarkSheet::createTextOverlay("Live", "failed", temporary);
    const QString partial = documents + QStringLiteral("/.") + QFileInfo(result).fileName() + ".part";
    if (!WorkFileLocks::create(partial)) {
        return 3;
    }
    WorkFileGuard copying(partial);

    auto output = std::make_shared<FFmpegStagedOutput>(documents + '/' + kLiveEdit);
    const QStringList arguments{"-re",
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=160x120:rate=10:duration=60",
                                "-c:v",
                                "libx264",
                                "-f",
                                "matroska",
                                "-y",
                                output->stagingPath()};
    spawn([](std::shared_ptr<FFmpegStagedOutput> output, QStringList arguments) -> QCoro::Task<> {
        auto running = output->run(arguments, FFmpegOutputExpectation{});
        co_await std::move(running);
    }(output, arguments));
    for (const QString& path : {output->stagingPath(), result, overlay, partial}) {
        say(path.toUtf8());
    }
    say("running");
    return QGuiApplication::exec();
}
}  // namespace

class LeftoversTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Logger::setConsoleEnabled(false); }

    void quitSignalsDeleteTheRunsFiles_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM, as at logout") << int(SIGTERM);
        QTest::newRow("SIGINT, Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGHUP, the terminal closed") << int(SIGHUP);
    }
    void quitSignalsDeleteTheRunsFiles() {
        QFETCH(int, signal);
        QTemporaryDir folder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildFolderVariable, folder.path());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForReadyRead(30000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("running"));
        const QString staging =
            FFmpegStagedOutput::stagingPathFor(folder.filePath("edited_1718000000000.mkv"));
        QVERIFY(QFileInfo::exists(staging));
        QVERIFY(QFileInfo::exists(folder.filePath("watermark_1718000000000.png")));

        ::kill(static_cast<pid_t>(child.processId()), signal);
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY(processesWithMarker(staging).isEmpty());  // ffmpeg went with the run
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Two instances with their own data folders in one home share the documents and temporary
    // folders: the start of the second sweeps what dead runs left there and nothing the first
    // is using; once the first is killed, its files are a dead run's and go too.
    void startSweepKeepsAnotherInstancesLiveFiles() {
        QTemporaryDir root;
        const QString documents = root.filePath("Documents/Klipvane");
        const QString temporary = root.filePath("cache/Klipvane/tmp");
        QDir().mkpath(documents);
        QDir().mkpath(temporary);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kLiveInstanceVariable, documents + '\n' + temporary);
        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QCoreApplication::applicationFilePath(), {});
        QStringList live;
        while (live.isEmpty() || live.last() != "running") {
            QVERIFY2(first.canReadLine() || first.waitForReadyRead(60000),
                     "the first instance did not start");
            while (first.canReadLine()) {
                live << QString::fromUtf8(first.readLine()).trimmed();
            }
        }
        live.removeLast();
        QCOMPARE(live.size(), 4);
        const QString staging = live[0];
        QCOMPARE(staging, FFmpegStagedOutput::stagingPathFor(documents + '/' + kLiveEdit));
        QCOMPARE(live[1], temporary + "/converted_1718000000000.mp4");

        // What dead runs left beside them, under the same kinds of names.
        const QStringList dead{
            documents + "/Clip_1718000000001.klipvane-partial.mp4",
            documents + "/.trimmed_1718000000001.mp4.part",
            temporary + "/trimmed_1718000000001.mp4",
            temporary + "/trimmed_1718000000002_tmp.tmp",
            temporary + "/watermark_1718000000001234.png",
            temporary + "/watermark_camera_0f8fad5b-d9cb-469f-a165-70867728950e.jpg",
        };
        for (const QString& path : dead) {
            touch(path);
        }
        QStringList deleted = TestTasks::waitFor(StaleWorkFiles::sweep(documents, temporary));
        deleted.sort();
        QStringList expected = dead;
        expected.sort();
        QCOMPARE(deleted, expected);
        for (const QString& path : live) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        }
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(20000));
        // Its FFmpeg may outlive a SIGKILL for a moment: this test started it, so it ends it.
        for (const ScannedProcess& process : processesWithMarker(staging)) {
            ::kill(static_cast<pid_t>(process.pid), SIGKILL);
        }
        deleted = TestTasks::waitFor(StaleWorkFiles::sweep(documents, temporary));
        deleted.sort();
        live.sort();
        QCOMPARE(deleted, live);
    }

    void startSweepsOnlyTheAppsOwnNames() {
        QTemporaryDir root;
        const QString documents = root.filePath("Documents/Klipvane");
        const QString temporary = root.filePath("cache/Klipvane/tmp");
        QDir().mkpath(documents);
        QDir().mkpath(temporary);
        const QStringList documentsGone{
            "song.klipvane-partial.mp3",                  // an audio edit in place
            ".compressed_1718000000000.mp4.part",         // a gallery Save's copy
            "edited_1718000000000.klipvane-partial.mkv",  // a video edit
            "Clip_1718000000000.klipvane-partial.mp4",    // a download's processing
            ".song.mp3.1718000000000.part",               // an earlier release's audio copy
        };
        const QStringList documentsKept{
            "song.mp3",
            "notes.partial.mp3",              // a user's own name
            "compressed_1718000000000.mp4",   // a saved gallery result
            "Clip_1718000000000.mp4.temp",    // a download's transfer: its record decides
            "trimmed_1718000000000_tmp.tmp",  // gallery names mean nothing here
        };
        const QStringList temporaryGone{
            "temp_1718000000000.mp3",         "trimmed_1718000000000_tmp.tmp",
            "compressed_1718000000000.mp4",   "no_audio_1718000000000.webm",
            "watermark_1718000000000123.png", "watermark_camera_0f8fad5b-d9cb-469f-a165-70867728950e.jpg",
            "x.klipvane-partial.mp4",         "hls_171800000000001.m3u8",  // a playlist handed to FFmpeg
        };
        const QStringList temporaryKept{"watermark.png", "my_trimmed_clip.mp4", "temp_.mp3", "cover.jpg",
                                        "hls_index.m3u8"};
        for (const QString& name : documentsGone + documentsKept) {
            touch(documents + '/' + name);
        }
        for (const QString& name : temporaryGone + temporaryKept) {
            touch(temporary + '/' + name);
        }
        const QStringList deleted = TestTasks::waitFor(StaleWorkFiles::sweep(documents, temporary));
        QCOMPARE(deleted.size(), documentsGone.size() + temporaryGone.size());
        QStringList keptInDocuments = documentsKept;
        keptInDocuments.sort();
        QStringList keptInTemporary = temporaryKept;
        keptInTemporary.sort();
        QCOMPARE(QDir(documents).entryList(QDir::Files | QDir::Hidden, QDir::Name), keptInDocuments);
        QCOMPARE(QDir(temporary).entryList(QDir::Files | QDir::Hidden, QDir::Name), keptInTemporary);
    }
};

int main(int argc, char** argv) {
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (!folder.isEmpty()) {
        return runChild(folder);
    }
    const QStringList instance = qEnvironmentVariable(kLiveInstanceVariable).split(u'\n');
    if (instance.size() == 2) {
        return runLiveInstance(instance[0], instance[1]);
    }
    QCoreApplication app(argc, argv);
    LeftoversTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_leftovers.moc"
