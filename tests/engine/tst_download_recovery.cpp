// Downloads that a kill, a crash or the application's quit interrupted: nothing may claim to
// run that does not, and nothing they wrote may stay behind.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "engine_fixture.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "platform/core/clock.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"

namespace {
QStringList savedFiles() {
    return QDir(AppPaths::documentsDir()).entryList(QDir::Files | QDir::Hidden);
}

void writeFile(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// A record as a killed run left it, with the files it had written so far.
DownloadHistoryModel seeded(EngineFixture& f, const QString& id, DownloadStatus status, bool withFiles) {
    DownloadHistoryModel record;
    record.id = id;
    record.title = QStringLiteral("Seeded ") + id;
    record.url = QStringLiteral("http://127.0.0.1:9/never");
    record.savePath = AppPaths::documentsDir() + QStringLiteral("/Seeded_") + id + QStringLiteral(".mp4");
    record.format = QStringLiteral("720p");
    record.progress = 30;
    record.status = status;
    record.createdAt = Clock::now();
    record.updatedAt = Clock::now();
    awaitTask(f.repository->insert(record));
    if (withFiles) {
        writeFile(record.savePath + ".temp", 16 * 1024 * 1024);
        writeFile(FFmpegStagedOutput::stagingPathFor(record.savePath), 4096);
        writeFile(record.savePath, 2048);  // a partial output under the final name
    }
    return record;
}
}  // namespace

class DownloadRecoveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // At start-up a record left downloading or pending with no download behind it becomes
    // failed (so the card offers Retry) and its temporary and partial files go; the others
    // keep their state and their files.
    void interruptedRecordsFailAndTheirFilesGo() {
        EngineFixture f;
        const DownloadHistoryModel downloading = seeded(f, "100", DownloadStatus::downloading, true);
        const DownloadHistoryModel pending = seeded(f, "101", DownloadStatus::pending, false);
        const DownloadHistoryModel completed = seeded(f, "102", DownloadStatus::completed, false);
        writeFile(completed.savePath, 4096);
        const DownloadHistoryModel canceled = seeded(f, "103", DownloadStatus::canceled, false);

        const QList<QString> recovered = awaitTask(f.engine->recoverInterrupted());

        QCOMPARE(QSet<QString>(recovered.begin(), recovered.end()), (QSet<QString>{"100", "101"}));
        QCOMPARE(f.record("100")->status, DownloadStatus::failed);
        QCOMPARE(f.record("101")->status, DownloadStatus::failed);
        QCOMPARE(f.record("102")->status, DownloadStatus::completed);
        QCOMPARE(f.record("103")->status, DownloadStatus::canceled);
        QCOMPARE(savedFiles(), QStringList{QFileInfo(completed.savePath).fileName()});
        // Retry works from there and the stale files do not come back.
        QCOMPARE(f.record("100")->progress, 30);
    }

    // The run died after its proven file was moved into place but before "completed" was
    // stored: a file at the save path that passes the proof of a download is kept and the
    // record completed; one that fails it (cut off, wrong streams, too short) is removed.
    void recoveryProvesTheSavedFileBeforeItDeletes_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qint64>("linkSeconds");
        QTest::addColumn<QString>("damage");  // "", "cut", "no video"
        QTest::addColumn<bool>("proven");
        QTest::newRow("whole video") << "720p"
                                     << "clip.mp4" << qint64(2) << "" << true;
        QTest::newRow("whole video, link gives no length") << "Best Quality"
                                                           << "clip.mp4" << qint64(0) << "" << true;
        QTest::newRow("whole mp3") << "MP3 128kbps"
                                   << "song.mp3" << qint64(2) << "" << true;
        QTest::newRow("cut off") << "720p"
                                 << "clip.mp4" << qint64(2) << "cut" << false;
        QTest::newRow("audio only for a video format") << "720p"
                                                       << "clip.mp4" << qint64(2) << "no video" << false;
        QTest::newRow("shorter than the link") << "Best Quality"
                                               << "clip.mp4" << qint64(10) << "" << false;
    }
    void recoveryProvesTheSavedFileBeforeItDeletes() {
        QFETCH(QString, format);
        QFETCH(QString, fileName);
        QFETCH(qint64, linkSeconds);
        QFETCH(QString, damage);
        QFETCH(bool, proven);
        EngineFixture f;
        DownloadHistoryModel record;
        record.id = QStringLiteral("700");
        record.title = QStringLiteral("Interrupted");
        record.url = QStringLiteral("http://127.0.0.1:9/never");
        record.savePath = AppPaths::documentsDir() + QLatin1Char('/') + fileName;
        record.format = format;
        record.duration = linkSeconds;
        record.progress = 99;
        record.status = DownloadStatus::downloading;
        record.createdAt = Clock::now();
        record.updatedAt = Clock::now();
        awaitTask(f.repository->insert(record));
        const QString made = fileName.endsWith(".mp3")
                                 ? MediaFixtures::makeAudio(record.savePath, 2.0)
                                 : MediaFixtures::makeVideo(record.savePath, 2.0, 160, 120, true);
        QVERIFY(!made.isEmpty());
        if (damage == "cut") {
            QFile file(record.savePath);
            QVERIFY(file.resize(file.size() / 2));
        } else if (damage == "no video") {
            QVERIFY(QFile::remove(record.savePath));
            QVERIFY(!MediaFixtures::makeAudio(record.savePath + ".m4a", 2.0).isEmpty());
            QVERIFY(QFile::rename(record.savePath + ".m4a", record.savePath));
        }
        writeFile(record.savePath + ".temp", 4096);
        const qint64 size = QFileInfo(record.savePath).size();

        LogCapture log;
        QCOMPARE(awaitTask(f.engine->recoverInterrupted()), QList<QString>{"700"});

        const DownloadHistoryModel after = *f.record("700");
        QVERIFY2(after.status == (proven ? DownloadStatus::completed : DownloadStatus::failed),
                 qPrintable(log.allLines().join(u'\n')));
        QCOMPARE(QFile::exists(record.savePath), proven);
        QVERIFY(!QFile::exists(record.savePath + ".temp"));
        if (proven) {
            QCOMPARE(after.progress, 100);
            QCOMPARE(after.fileSize, size);
            QCOMPARE(savedFiles(), QStringList{fileName});
        } else {
            QCOMPARE(savedFiles(), QStringList());
        }
    }

    // Recovery asks the store only for what claims to run: a long history of ended downloads
    // is never read whole at start-up.
    void recoveryReadsOnlyWhatClaimsToRun() {
        EngineFixture f;
        for (int i = 0; i < 40; ++i) {
            seeded(f, QString::number(500 + i), i % 2 ? DownloadStatus::completed : DownloadStatus::failed,
                   false);
        }
        seeded(f, "600", DownloadStatus::downloading, false);
        const QList<QString> recovered = awaitTask(f.engine->recoverInterrupted());
        QCOMPARE(recovered, QList<QString>{"600"});
        QCOMPARE(f.repository->wholeReads, 0);
        QCOMPARE(f.record("600")->status, DownloadStatus::failed);
        QCOMPARE(f.record("501")->status, DownloadStatus::completed);
    }

    // Another process holds the data folder (its downloads may be running): its records and
    // files are left alone until the lock is free again, here because the holder was killed.
    void recordsOfTheLockHolderAreLeftAlone() {
        EngineFixture f;
        const DownloadHistoryModel running = seeded(f, "150", DownloadStatus::downloading, true);
        QProcess holder;
        holder.setChildProcessModifier([] { ::setpgid(0, 0); });
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("-n"), QStringLiteral("-o"),
                      AppPaths::databaseDir() + QStringLiteral("/instance.lock"), QStringLiteral("-c"),
                      QStringLiteral("echo held; exec sleep 60")});
        QVERIFY(holder.waitForReadyRead(10000));

        QVERIFY(awaitTask(f.engine->recoverInterrupted()).isEmpty());
        QCOMPARE(f.record("150")->status, DownloadStatus::downloading);
        QVERIFY(QFile::exists(running.savePath + ".temp"));
        QVERIFY(QFile::exists(running.savePath));

        ::kill(-pid_t(holder.processId()), SIGKILL);  // the holder and its shell
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(awaitTask(f.engine->recoverInterrupted()), QList<QString>{"150"});
        QCOMPARE(f.record("150")->status, DownloadStatus::failed);
        QCOMPARE(savedFiles(), QStringList());
    }

    // A download of this process is never taken for an interrupted one.
    void runningDownloadIsNotRecovered() {
        EngineFixture f;
        f.server.routeResponse("GET", "/media/stall.mp4", stalled(QByteArray(500'000, 'x'), 100'000));
        const DownloadHistoryModel started =
            f.start(f.server.url("/media/stall.mp4"), "Best Quality", "Live");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started.savePath + ".temp"), 20000);

        QVERIFY(awaitTask(f.engine->recoverInterrupted()).isEmpty());
        QCOMPARE(f.record(started.id)->status, DownloadStatus::downloading);
        QVERIFY(QFile::exists(started.savePath + ".temp"));
    }

    // Cancel on a card whose download no longer runs (left by an earlier run) is not a button
    // that does nothing: the record becomes canceled and its files go.
    void cancelOfAnOrphanedRecordMarksItCanceled() {
        EngineFixture f;
        const DownloadHistoryModel orphan = seeded(f, "200", DownloadStatus::downloading, true);
        awaitTask(f.engine->cancelDownload("200"));
        QCOMPARE(f.record("200")->status, DownloadStatus::canceled);
        QVERIFY(!QFile::exists(orphan.savePath + ".temp"));
        // A completed record stays completed.
        seeded(f, "201", DownloadStatus::completed, false);
        awaitTask(f.engine->cancelDownload("201"));
        QCOMPARE(f.record("201")->status, DownloadStatus::completed);
    }

    // Delete removes the record's temporary and partial files too.
    void deleteRemovesTheTemporaryFile() {
        EngineFixture f;
        const DownloadHistoryModel failed = seeded(f, "300", DownloadStatus::failed, true);
        awaitTask(f.engine->deleteDownload("300"));
        QVERIFY(!f.record("300"));
        QCOMPARE(savedFiles(), QStringList());
    }

    // The application quits while downloads run: they stop, their files go and their records
    // are failed before the process ends (the event loop no longer runs then).
    void quitStopsRunningDownloadsAndMarksThemFailed() {
        EngineFixture f;
        f.server.routeResponse("GET", "/media/stall.mp4", stalled(QByteArray(500'000, 'x'), 100'000));
        const DownloadHistoryModel first = f.start(f.server.url("/media/stall.mp4"), "Best Quality", "One");
        const DownloadHistoryModel second = f.start(f.server.url("/media/stall.mp4"), "720p", "Two");
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(first.savePath + ".temp") && QFile::exists(second.savePath + ".temp"), 20000);

        const QList<QString> stopped = f.engine->abandonAll();
        SqliteDownloadHistoryRepository::markFailedBeforeExit(f.database, stopped);

        QCOMPARE(QSet<QString>(stopped.begin(), stopped.end()), (QSet<QString>{first.id, second.id}));
        QCOMPARE(f.record(first.id)->status, DownloadStatus::failed);
        QCOMPARE(f.record(second.id)->status, DownloadStatus::failed);
        QVERIFY(f.waitForEnd(first.id));
        QVERIFY(f.waitForEnd(second.id));
        QCOMPARE(savedFiles(), QStringList());
        // Nothing was reported after the quit began.
        QVERIFY(!f.eventTrail(first.id).contains("0:error"));
    }
};

QTEST_GUILESS_MAIN(DownloadRecoveryTest)
#include "tst_download_recovery.moc"
