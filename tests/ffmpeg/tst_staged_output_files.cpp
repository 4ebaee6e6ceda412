// The files of a staged output: the proven output and its folder are on the disk before any
// name shows it, whether it replaces a file or takes a free name; and FFmpeg is only ever
// started on a staging file this process holds, however often another instance's sweep
// deletes it between its making and its hold.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/work_file_locks.h"
#include "platform/logging/logger.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/recording_file_system.h"
#include "support/wait_for_task.h"

namespace {
MediaProbe audioProbe() {
    MediaProbe probe;
    probe.durationMs = 1000;
    probe.streams.append(MediaStreamInfo{.index = 0, .kind = MediaStreamKind::Audio, .codecName = "mp3"});
    return probe;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

// Another instance's start-up sweep, in the moment between a work file's opening and its
// locking: it deletes the file whenever `sweeps` says so, as many times as it is asked.
struct Sweeper {
    std::function<bool(const QString& name)> sweeps;
    int deleted = 0;

    void install() {
        WorkFileLocks::setSystemCalls({.afterOpen = [this](const QString& path) {
            if (sweeps(QFileInfo(path).fileName()) && ::unlink(QFile::encodeName(path).constData()) == 0) {
                ++deleted;
            }
        }});
    }
    ~Sweeper() { WorkFileLocks::setSystemCalls({}); }
};
}  // namespace

class StagedOutputFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Logger::setConsoleEnabled(false); }
    void cleanup() { FileSystem::setInstance(nullptr); }

    // The order of the steps of a run, on both paths ("*" is the folder): the run makes its
    // staging file anew, then the output and its folder are flushed, then it is published,
    // then the published file and its folder are flushed again (the rename is on the disk
    // before the caller deletes anything). A flush that fails publishes nothing, discards the
    // output and leaves what was there.
    void theOutputIsOnTheDiskBeforeItsName_data() {
        QTest::addColumn<bool>("freeNames");
        QTest::addColumn<bool>("targetThere");     // a file is at the target before the run
        QTest::addColumn<bool>("takenDuringRun");  // the target's name is taken while FFmpeg runs
        QTest::addColumn<bool>("failFlush");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("committedAs");  // empty: nothing is committed
        const QString made = "remove song.klipvane-partial.mp3";
        const QStringList flushed{made, "flush song.klipvane-partial.mp3", "flush folder *"};
        const QStringList failed{made, "flush song.klipvane-partial.mp3", "remove song.klipvane-partial.mp3"};
        const QStringList renamed{"flush song.mp3", "flush folder *"};
        QTest::newRow("replacing a file")
            << false << true << false << false << flushed + QStringList{"replace song.mp3"} + renamed
            << "song.mp3";
        QTest::newRow("replacing, a new name")
            << false << false << false << false << flushed + QStringList{"replace song.mp3"} + renamed
            << "song.mp3";
        QTest::newRow("free name") << true << false << false << false
                                   << flushed + QStringList{"publish song.mp3"} + renamed << "song.mp3";
        QTest::newRow("free name taken during the run")
            << true << false << true << false
            << flushed +
                   QStringList{"publish song.mp3", "publish song_1.mp3", "flush song_1.mp3", "flush folder *"}
            << "song_1.mp3";
        QTest::newRow("replacing, the flush fails") << false << true << false << true << failed << "";
        QTest::newRow("free name, the flush fails") << true << false << false << true << failed << "";
    }
    void theOutputIsOnTheDiskBeforeItsName() {
        QFETCH(bool, freeNames);
        QFETCH(bool, targetThere);
        QFETCH(bool, takenDuringRun);
        QFETCH(bool, failFlush);
        QFETCH(QStringList, steps);
        QFETCH(QString, committedAs);
        QTemporaryDir out;
        const QString target = out.filePath("song.mp3");
        if (targetThere) {
            write(target, "the user's song");
        }
        const auto recording = std::make_shared<RecordingFileSystem>();
        if (failFlush) {
            recording->failFlushWith = EIO;
        }
        FileSystem::setInstance(recording);
        FakeFFmpegRunner runner;
        FFmpegStagedOutput staged(target, &runner);
        if (freeNames) {
            staged.keepToFreeNames();
        }
        runner.setProbe(staged.stagingPath(), audioProbe());
        runner.enqueue(FakeFFmpegScript{.outputBytes = QByteArray("the new song")});
        const auto takeName = [&](FFmpegSessionId) {
            if (takenDuringRun) {
                write(target, "made meanwhile");
            }
        };
        const FFmpegOutputResult result = TestTasks::waitFor(staged.run(
            {"-i", "in.wav", "-y", staged.stagingPath()}, FFmpegOutputExpectation{}, {}, takeName));
        FileSystem::setInstance(nullptr);
        QCOMPARE(recording->steps(), steps.replaceInStrings("*", QDir(out.path()).dirName()));
        QCOMPARE(result.isCommitted(), !committedAs.isEmpty());
        if (result.isCommitted()) {
            QCOMPARE(staged.target(), out.filePath(committedAs));
            QCOMPARE(contentOf(staged.target()), QByteArray("the new song"));
        } else {
            QCOMPARE(int(result.fault), int(FFmpegOutputResult::Fault::NotMoved));
        }
        if (targetThere && !result.isCommitted()) {
            QCOMPARE(contentOf(target), QByteArray("the user's song"));
        }
        if (takenDuringRun) {
            QCOMPARE(contentOf(target), QByteArray("made meanwhile"));
        }
        QVERIFY(!QFileInfo::exists(staged.stagingPath()));
    }

    // A sweep that deletes the staging file between its making and its hold: once, the name is
    // made again; always, the next staging name is taken (and FFmpeg's output argument follows
    // it); every name, the run fails with the reason and FFmpeg is never started. Whatever
    // happens, the file FFmpeg is given is held when it starts.
    void ffmpegOnlyWritesAHeldFile_data() {
        QTest::addColumn<QString>("swept");    // "once", "first name", "every name"
        QTest::addColumn<bool>("fromRun");     // the sweeps begin after construction
        QTest::addColumn<QString>("written");  // the staging name FFmpeg writes; empty: none
        QTest::newRow("once") << "once" << false << "song.klipvane-partial.mp3";
        QTest::newRow("the first name, always") << "first name" << false << "song~2.klipvane-partial.mp3";
        QTest::newRow("the first name, from the run on")
            << "first name" << true << "song~2.klipvane-partial.mp3";
        QTest::newRow("every name") << "every name" << false << "";
        QTest::newRow("every name, from the run on") << "every name" << true << "";
    }
    void ffmpegOnlyWritesAHeldFile() {
        QFETCH(QString, swept);
        QFETCH(bool, fromRun);
        QFETCH(QString, written);
        QTemporaryDir out;
        const QString target = out.filePath("song.mp3");
        write(target, "the user's song");
        Sweeper sweeper;
        sweeper.sweeps = [&swept, &sweeper](const QString& name) {
            if (swept == "once") {
                return sweeper.deleted == 0;
            }
            return swept == "every name" ? FFmpegStagedOutput::isStagingFileName(name)
                                         : name == "song.klipvane-partial.mp3";
        };
        if (!fromRun) {
            sweeper.install();
        }
        FakeFFmpegRunner runner;
        auto staged = std::make_unique<FFmpegStagedOutput>(target, &runner);
        const QString given = staged->stagingPath();
        if (fromRun) {
            QCOMPARE(given, out.filePath("song.klipvane-partial.mp3"));
            sweeper.install();
        }
        bool heldAtStart = false;
        runner.onStart = [&] { heldAtStart = WorkFileLocks::isHeld(runner.calls().last().last()); };
        if (!written.isEmpty()) {
            runner.setProbe(out.filePath(written), audioProbe());
        }
        runner.enqueue(FakeFFmpegScript{.outputBytes = QByteArray("the new song")});
        const FFmpegOutputResult result =
            TestTasks::waitFor(staged->run({"-i", "in.wav", "-y", given}, FFmpegOutputExpectation{}));
        QVERIFY(sweeper.deleted > 0);
        if (written.isEmpty()) {
            QVERIFY(runner.calls().isEmpty());
            QCOMPARE(int(result.fault), int(FFmpegOutputResult::Fault::NotHeld));
            QVERIFY2(result.reason.contains("could not be held (it was deleted as soon as it was made)"),
                     qPrintable(result.reason));
            QCOMPARE(result.failureText("FFmpeg export failed"),
                     result.reason.at(0).toUpper() + result.reason.mid(1));
            QCOMPARE(contentOf(target), QByteArray("the user's song"));
        } else {
            QCOMPARE(runner.calls().size(), 1);
            QCOMPARE(runner.calls().first().last(), out.filePath(written));
            QVERIFY(heldAtStart);
            QVERIFY2(result.isCommitted(), qPrintable(result.reason));
            QCOMPARE(contentOf(target), QByteArray("the new song"));
        }
        staged.reset();
        // Nothing of the run stays beside the target.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.mp3"});
    }

    // Two runs of this process bound for one staging name (sister files: in.mp3 and in.MP3
    // both stage as in.klipvane-partial.mp3): the second takes the next name, and neither
    // making nor dropping it touches the first's file, which stays held.
    void twoRunsNeverShareAWorkFile() {
        QTemporaryDir out;
        FakeFFmpegRunner runner;
        const QString staging = out.filePath("in.klipvane-partial.mp3");
        auto first = std::make_unique<FFmpegStagedOutput>(out.filePath("in.mp3"), staging, &runner);
        QCOMPARE(first->stagingPath(), staging);
        QVERIFY(first->isStagingHeld());
        write(staging, "the first run's output");
        auto second = std::make_unique<FFmpegStagedOutput>(out.filePath("in.MP3"), staging, &runner);
        QCOMPARE(second->stagingPath(), out.filePath("in~2.klipvane-partial.mp3"));
        QVERIFY(second->isStagingHeld());
        QCOMPARE(contentOf(staging), QByteArray("the first run's output"));
        second.reset();
        QCOMPARE(contentOf(staging), QByteArray("the first run's output"));
        QVERIFY(first->isStagingHeld());
        // Free again once the first run is gone.
        first.reset();
        QVERIFY(!QFile::exists(staging));
        const FFmpegStagedOutput third(out.filePath("in.mp3"), staging, &runner);
        QCOMPARE(third.stagingPath(), staging);
    }
};

QTEST_GUILESS_MAIN(StagedOutputFilesTest)
#include "tst_staged_output_files.moc"
