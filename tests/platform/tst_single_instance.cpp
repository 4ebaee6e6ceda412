// One running application per home: a second launch brings the first forward and ends; a kill
// signal quits the first cleanly, and what it left running is failed at the next start.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "platform/core/clock.h"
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
        QVERIFY(first.lockPath().startsWith(environment.root() + "/runtime/"));
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        SingleInstance second;
        QVERIFY(!second.tryBecomePrimary());
        QVERIFY(awaitTask(second.activatePrimary()));
        QTRY_COMPARE(raised.size(), 1);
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
        QVERIFY(!awaitTask(lone.activatePrimary(std::chrono::milliseconds(500))));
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
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
