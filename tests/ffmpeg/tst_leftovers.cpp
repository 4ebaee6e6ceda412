#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "infrastructure/service/stale_work_files.h"
#include "platform/core/quit_signals.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/work_file_registry.h"
#include "platform/logging/logger.h"
#include "process_scan.h"
#include "support/wait_for_task.h"

// Nothing of a run stays behind: a quit in the middle of an export (a signal, the session's
// end) deletes its staged output and work files, and what a killed run left is swept at the
// next start, by name and only names the app makes.
namespace {
const char* kChildFolderVariable = "KLIPVANE_TEST_LEFTOVER_FOLDER";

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
        if (QFileInfo::exists(output->stagingPath())) {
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

    void startSweepsOnlyTheAppsOwnNames() {
        QTemporaryDir root;
        const QString documents = root.filePath("Documents/Klipvane");
        const QString temporary = root.filePath("cache/Klipvane/tmp");
        QDir().mkpath(documents);
        QDir().mkpath(temporary);
        const QStringList documentsGone{
            "song.klipvane-partial.mp3",                  // an audio edit in place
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
            "x.klipvane-partial.mp4",
        };
        const QStringList temporaryKept{"watermark.png", "my_trimmed_clip.mp4", "temp_.mp3", "cover.jpg"};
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
    QCoreApplication app(argc, argv);
    LeftoversTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_leftovers.moc"
