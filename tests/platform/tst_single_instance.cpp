// One running application per data folder: a second launch of the same session brings the
// first forward and ends, one of another session ends with one line and touches nothing; a
// kill signal quits the first cleanly, and what it left running is failed at the next start.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "platform/core/clock.h"
#include "platform/core/data_folder_lock.h"
#include "platform/core/quit_signals.h"
#include "platform/core/single_instance.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"
#include "support/test_environment.h"

namespace {
const QString kProgram = QStringLiteral(KLIPVANE_BINARY_DIR "/Klipvane");

QString databasePath() {
    return AppPaths::databaseDir() + QStringLiteral("/vanekit.db");
}

void insertRecord(const DownloadHistoryModel& record) {
    DatabaseHelper helper(databasePath());
    awaitTask(SqliteDownloadHistoryRepository(helper).insert(record));
    helper.closeBlocking();
}

// A record that claims to be downloading, with its temporary file.
DownloadHistoryModel downloadingRecord(const QString& id) {
    DownloadHistoryModel record;
    record.id = id;
    record.url = QStringLiteral("http://127.0.0.1:9/never");
    record.savePath = AppPaths::documentsDir() + QStringLiteral("/Clip_") + id + QStringLiteral(".mp4");
    record.format = QStringLiteral("720p");
    record.status = DownloadStatus::downloading;
    record.createdAt = Clock::now();
    record.updatedAt = Clock::now();
    insertRecord(record);
    QFile temp(record.savePath + ".temp");
    if (temp.open(QIODevice::WriteOnly)) {
        temp.write(QByteArray(1024, 'x'));
    }
    return record;
}

struct Finished {
    int exitCode = -1;
    QString errors;
};

// Runs the program to its end with this environment, changed as given (an empty value removes
// the variable).
Finished runToEnd(const QHash<QString, QString>& changes) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isEmpty()) {
            environment.remove(it.key());
        } else {
            environment.insert(it.key(), it.value());
        }
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(kProgram, {});
    Finished finished;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return finished;
}

std::optional<DownloadHistoryModel> storedRecord(const QString& id) {
    DatabaseHelper helper(databasePath());
    SqliteDownloadHistoryRepository downloads(helper);
    auto record = awaitTask(downloads.getById(id));
    helper.closeBlocking();
    return record;
}
}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondInstanceActivatesTheFirst() {
        TestEnvironment environment;
        SingleInstance first;
        QVERIFY(first.tryBecomePrimary());
        QVERIFY(QFile::exists(first.lockPath()));
        // Both belong to the data folder, not to the session's runtime folder.
        QCOMPARE(first.lockPath(), environment.root() + "/data/Klipvane/instance.lock");
        QCOMPARE(first.serverName(), environment.root() + "/data/Klipvane/instance.socket");
        QCOMPARE(first.holderPid(), QCoreApplication::applicationPid());
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        SingleInstance second;
        QVERIFY(!second.tryBecomePrimary());
        QVERIFY(second.lockError().isEmpty());
        QCOMPARE(awaitTask(second.activatePrimary()), SingleInstance::Handover::raised);
        QTRY_COMPARE(raised.size(), 1);
    }

    // A launch of another session (another runtime folder, or none) on the same data folder
    // reaches the holder, which leaves its window where it is and says so.
    void anotherSessionIsTurnedAway_data() {
        QTest::addColumn<bool>("withRuntime");
        QTest::newRow("no runtime folder") << false;
        QTest::newRow("another runtime folder") << true;
    }
    void anotherSessionIsTurnedAway() {
        QFETCH(bool, withRuntime);
        TestEnvironment environment;
        SingleInstance first;
        QVERIFY(first.tryBecomePrimary());
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
        if (withRuntime) {
            qputenv("XDG_RUNTIME_DIR", (environment.root() + "/elsewhere").toUtf8());
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
        SingleInstance second;
        QVERIFY(!second.tryBecomePrimary());
        QCOMPARE(second.serverName(), first.serverName());
        const SingleInstance::Handover handover = awaitTask(second.activatePrimary());
        qputenv("XDG_RUNTIME_DIR", ownRuntime);
        QCOMPARE(handover, SingleInstance::Handover::otherSession);
        QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
        QTest::qWait(50);
        QCOMPARE(raised.size(), 0);
    }

    // The lock dies with its holder: a process killed while holding it blocks nobody.
    void lockOfAKilledProcessIsFree() {
        TestEnvironment environment;
        SingleInstance probe;
        QProcess holder;
        holder.setChildProcessModifier([] { ::setpgid(0, 0); });
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("-n"), QStringLiteral("-o"), probe.lockPath(), QStringLiteral("-c"),
                      QStringLiteral("echo held; exec sleep 60")});
        QVERIFY(holder.waitForReadyRead(10000));
        SingleInstance blocked;
        QVERIFY(!blocked.tryBecomePrimary());
        QVERIFY(blocked.lockError().isEmpty());

        ::kill(-pid_t(holder.processId()), SIGKILL);  // the holder and its shell
        QVERIFY(holder.waitForFinished(10000));
        SingleInstance next;
        QVERIFY(next.tryBecomePrimary());
        QCOMPARE(next.holderPid(), QCoreApplication::applicationPid());
    }

    // Someone deletes the lock file, or puts another file in its place, under a running
    // holder: a later lock of the same folder still meets the holder.
    void lockFileGoneUnderTheHolder_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced by another file") << true;
    }
    void lockFileGoneUnderTheHolder() {
        QFETCH(bool, replaced);
        TestEnvironment environment;
        const QString folder = AppPaths::databaseDir();
        auto first = std::make_unique<DataFolderLock>(folder);
        QCOMPARE(first->tryLock(), DataFolderLock::Result::acquired);
        QVERIFY(QFile::remove(first->filePath()));
        if (replaced) {
            QFile other(first->filePath());
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("1\n");
        }
        DataFolderLock second(folder);
        QCOMPARE(second.tryLock(), DataFolderLock::Result::heldElsewhere);
        QVERIFY(!second.isLocked());
        // Once the holder is gone, the folder is free again.
        first.reset();
        QCOMPARE(second.tryLock(), DataFolderLock::Result::acquired);
        QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
    }

    // The lock file is deleted, or replaced, by another process between its opening and its
    // locking (an earlier release, which locked only the file and removed it when it quit, may
    // hold the new one): the lock taken is the one on the file now at the path, never on the
    // file that went.
    void lockFileReplacedWhileBeingLocked_data() {
        QTest::addColumn<QString>("change");  // "deleted", "replaced", "replaced and held"
        QTest::addColumn<int>("result");
        QTest::newRow("deleted") << "deleted" << int(DataFolderLock::Result::acquired);
        QTest::newRow("replaced") << "replaced" << int(DataFolderLock::Result::acquired);
        QTest::newRow("replaced by a held file")
            << "replaced and held" << int(DataFolderLock::Result::heldElsewhere);
    }
    void lockFileReplacedWhileBeingLocked() {
        QFETCH(QString, change);
        QFETCH(int, result);
        TestEnvironment environment;
        const QString folder = AppPaths::databaseDir();
        const QByteArray lockFile = QFile::encodeName(folder + QStringLiteral("/instance.lock"));
        int otherHolder = -1;
        int changes = 0;
        DataFolderLock::setAfterOpen([&](const QString& path) {
            if (changes++ > 0) {
                return;
            }
            QCOMPARE(QFile::encodeName(path), lockFile);
            QCOMPARE(::unlink(lockFile.constData()), 0);
            if (change != "deleted") {
                const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                QVERIFY(fd >= 0);
                if (change == "replaced and held") {
                    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
                    otherHolder = fd;
                } else {
                    ::close(fd);
                }
            }
        });
        DataFolderLock lock(folder);
        const DataFolderLock::Result taken = lock.tryLock();
        DataFolderLock::setAfterOpen({});
        QCOMPARE(changes, 2);  // opened again after the change
        QCOMPARE(int(taken), result);
        if (otherHolder >= 0) {
            QVERIFY(!lock.isLocked());
            ::close(otherHolder);
            QCOMPARE(lock.tryLock(), DataFolderLock::Result::acquired);
        }
        // The file at the path is the one held: nobody else can lock it now.
        const int probe = ::open(lockFile.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(probe >= 0);
        const bool free = ::flock(probe, LOCK_EX | LOCK_NB) == 0;
        ::close(probe);
        QVERIFY(!free);
        QCOMPARE(lock.holderPid(), QCoreApplication::applicationPid());
    }

    // A data folder too deep for a socket path: the socket goes under the cache folder, named
    // after the data folder, and the hand-over still works.
    void deepDataFolderStillHandsOver() {
        TestEnvironment environment;
        const QString folder = environment.root() + QLatin1Char('/') + QString(120, QLatin1Char('d'));
        QVERIFY(QDir().mkpath(folder));
        SingleInstance first(folder);
        QVERIFY(first.tryBecomePrimary());
        QVERIFY(first.serverName().startsWith(environment.root() + "/cache/Klipvane/instance-"));
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        SingleInstance second(folder);
        QVERIFY(!second.tryBecomePrimary());
        QCOMPARE(awaitTask(second.activatePrimary()), SingleInstance::Handover::raised);
        QTRY_COMPARE(raised.size(), 1);
    }

    // A data folder that cannot be locked at all is reported as such, not as a running holder.
    void unlockableFolderIsReported() {
        TestEnvironment environment;
        const QString folder = environment.root() + QStringLiteral("/no-such-folder");
        SingleInstance instance(folder);
        QVERIFY(!instance.tryBecomePrimary());
        QVERIFY(!instance.lockError().isEmpty());
        QVERIFY(!QFile::exists(folder));
    }

    void anotherHomeIsAnotherInstance() {
        TestEnvironment one;
        SingleInstance first;
        QVERIFY(first.tryBecomePrimary());
        TestEnvironment two;
        SingleInstance other;
        QVERIFY(other.tryBecomePrimary());
    }

    void nobodyAnswersWithoutAPrimary() {
        TestEnvironment environment;
        SingleInstance lone;
        QCOMPARE(awaitTask(lone.activatePrimary(std::chrono::milliseconds(500))),
                 SingleInstance::Handover::noAnswer);
    }

    void signalReachesTheEventLoop() {
        int received = 0;
        QuitSignals::install([&received](int number) { received = number; });
        ::raise(SIGTERM);
        QTRY_COMPARE(received, SIGTERM);
        QuitSignals::install([&received](int number) { received = number; });
        ::raise(SIGINT);
        QTRY_COMPARE(received, SIGINT);
        QuitSignals::uninstall();
    }

    // The real program: the record a killed run left downloading is failed at start-up and
    // its temporary file goes; a second launch hands over to the first and ends at once;
    // SIGTERM ends the first through its normal quit.
    void theProgramRunsOnceAndQuitsOnSigterm() {
        if (!QFile::exists(kProgram)) {
            QSKIP("the program is not built");
        }
        TestEnvironment environment;
        DownloadHistoryModel record;
        record.id = QStringLiteral("42");
        record.url = QStringLiteral("http://127.0.0.1:9/never");
        record.savePath = AppPaths::documentsDir() + QStringLiteral("/Left_42.mp4");
        record.format = QStringLiteral("720p");
        record.status = DownloadStatus::downloading;
        record.createdAt = Clock::now();
        record.updatedAt = Clock::now();
        {
            DatabaseHelper helper(databasePath());
            awaitTask(SqliteDownloadHistoryRepository(helper).insert(record));
            helper.closeBlocking();
        }
        QFile temp(record.savePath + ".temp");
        QVERIFY(temp.open(QIODevice::WriteOnly));
        temp.write(QByteArray(1024, 'x'));
        temp.close();

        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.setStandardOutputFile(QProcess::nullDevice());
        first.start(kProgram, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(record.savePath + ".temp"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(storedRecord("42")->status == DownloadStatus::failed, 10000);

        QProcess second;
        second.setStandardOutputFile(QProcess::nullDevice());
        second.start(kProgram, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();  // SIGTERM
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }

    // The real program, with the data folder held by a process that does not answer (a hung
    // one, or one on another machine sharing the folder): one line, exit 1, and not even the
    // database is created.
    void theProgramEndsWhenTheHolderDoesNotAnswer() {
        if (!QFile::exists(kProgram)) {
            QSKIP("the program is not built");
        }
        TestEnvironment environment;
        const QString folder = AppPaths::databaseDir();
        QProcess holder;
        holder.setChildProcessModifier([] { ::setpgid(0, 0); });
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("-n"), QStringLiteral("-o"), folder + QStringLiteral("/instance.lock"),
                      QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
        QVERIFY(holder.waitForReadyRead(10000));

        const Finished launch = runToEnd({});
        ::kill(-pid_t(holder.processId()), SIGKILL);
        holder.waitForFinished(10000);
        QCOMPARE(launch.exitCode, 1);
        QVERIFY2(!launch.errors.contains(QLatin1Char('\n')), qPrintable(launch.errors));
        QVERIFY2(launch.errors.contains(QStringLiteral("Klipvane is already running on the data folder ") +
                                        folder + QStringLiteral(" but does not answer")),
                 qPrintable(launch.errors));
        QVERIFY(!QFile::exists(databasePath()));
    }

    // The real program: with its lock file deleted while it runs, a second launch still finds
    // it, hands over and ends, and the folder stays the first one's.
    void theProgramKeepsItsFolderWhenTheLockFileGoes() {
        if (!QFile::exists(kProgram)) {
            QSKIP("the program is not built");
        }
        TestEnvironment environment;
        const QString folder = AppPaths::databaseDir();
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.setStandardOutputFile(QProcess::nullDevice());
        first.start(kProgram, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(DataFolderLock(folder).holderPid() == first.processId(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/instance.socket")), 10000);
        QVERIFY(QFile::remove(folder + QStringLiteral("/instance.lock")));

        const Finished second = runToEnd({});
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(first.state(), QProcess::Running);
        DataFolderLock probe(folder);
        QCOMPARE(probe.tryLock(), DataFolderLock::Result::heldElsewhere);

        first.terminate();
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(probe.tryLock(), DataFolderLock::Result::acquired);
    }

    // The real program: while the first runs with a download in the history that looks live,
    // a launch without a runtime folder and one with another runtime folder each end with one
    // line on standard error and leave the record and its file alone. Once the first is killed
    // (SIGKILL, so it cleans nothing up), the next start takes the data folder over and
    // recovers what the first left.
    void theProgramOfAnotherSessionTouchesNothing() {
        if (!QFile::exists(kProgram)) {
            QSKIP("the program is not built");
        }
        TestEnvironment environment;
        const DownloadHistoryModel killedEarlier = downloadingRecord(QStringLiteral("1"));

        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.setStandardOutputFile(QProcess::nullDevice());
        first.start(kProgram, {});
        QVERIFY(first.waitForStarted());
        // The first holds the folder and has finished its start-up recovery.
        QTRY_VERIFY_WITH_TIMEOUT(storedRecord("1")->status == DownloadStatus::failed, 30000);
        QCOMPARE(DataFolderLock(AppPaths::databaseDir()).holderPid(), first.processId());
        QVERIFY(!QFile::exists(killedEarlier.savePath + ".temp"));

        const DownloadHistoryModel live = downloadingRecord(QStringLiteral("2"));
        const QString folder = AppPaths::databaseDir();
        const QHash<QString, QString> noRuntime{{QStringLiteral("XDG_RUNTIME_DIR"), QString()}};
        const QHash<QString, QString> otherRuntime{
            {QStringLiteral("XDG_RUNTIME_DIR"), environment.root() + QStringLiteral("/other-runtime")}};
        for (const auto& changes : {noRuntime, otherRuntime}) {
            const Finished second = runToEnd(changes);
            QCOMPARE(second.exitCode, 1);
            QVERIFY2(!second.errors.contains(QLatin1Char('\n')), qPrintable(second.errors));
            QVERIFY2(second.errors.contains(
                         QStringLiteral("Klipvane is already running on the data folder ") + folder +
                         QStringLiteral(" (process ") + QString::number(first.processId()) +
                         QStringLiteral(") in another session")),
                     qPrintable(second.errors));
            QCOMPARE(storedRecord("2")->status, DownloadStatus::downloading);
            QVERIFY(QFile::exists(live.savePath + ".temp"));
            QCOMPARE(first.state(), QProcess::Running);
        }

        first.kill();  // SIGKILL: the lock and the socket file stay behind
        QVERIFY(first.waitForFinished(20000));
        QVERIFY(QFile::exists(folder + QStringLiteral("/instance.lock")));

        QProcess next;
        next.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        next.setStandardOutputFile(QProcess::nullDevice());
        next.start(kProgram, {});
        QVERIFY(next.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(storedRecord("2")->status == DownloadStatus::failed, 30000);
        QVERIFY(!QFile::exists(live.savePath + ".temp"));
        QCOMPARE(DataFolderLock(folder).holderPid(), next.processId());
        // A launch of the same session still hands over to it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/instance.socket")), 10000);
        const Finished same = runToEnd({});
        QCOMPARE(same.exitCode, 0);
        QCOMPARE(next.state(), QProcess::Running);

        next.terminate();
        QVERIFY(next.waitForFinished(20000));
        QCOMPARE(next.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
