// A history file SQLite cannot read is moved aside untouched and a fresh one takes its place,
// so downloads keep working; the user is told once where the old file is.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include "history_samples.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

namespace {
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A real history file with enough rows to span many pages, cut to `keep` of its size.
QByteArray truncatedHistory(const QString& scratch, double keep) {
    {
        DatabaseHelper helper(scratch);
        SqliteDownloadHistoryRepository downloads(helper);
        for (int i = 0; i < 400; ++i) {
            DownloadHistoryModel record = sampleRecord(QString::number(i), i);
            record.description = QString(200, QLatin1Char('d'));
            awaitTask(downloads.insert(record));
        }
        helper.closeBlocking();
    }
    const QByteArray whole = readAll(scratch);
    return whole.left(static_cast<qsizetype>(static_cast<double>(whole.size()) * keep));
}

QStringList damagedFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("vanekit.db.damaged-*")}, QDir::Files);
}
}  // namespace

class DamagedDatabaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedFileIsMovedAsideAndAFreshOneWorks_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("random bytes") << "random";
        QTest::newRow("truncated copy") << "truncated";
        QTest::newRow("header only") << "header";
    }
    void damagedFileIsMovedAsideAndAFreshOneWorks() {
        QFETCH(QString, kind);
        TestEnvironment environment;
        const QString path = environment.root() + "/vanekit.db";
        QByteArray damaged;
        if (kind == "random") {
            damaged.resize(64 * 1024);
            QRandomGenerator generator(7);
            generator.fillRange(reinterpret_cast<quint32*>(damaged.data()), damaged.size() / 4);
        } else if (kind == "truncated") {
            damaged = truncatedHistory(environment.root() + "/whole.db", 0.5);
        } else {
            damaged = truncatedHistory(environment.root() + "/whole.db", 1.0).left(100);
        }
        writeAll(path, damaged);
        LogCapture log;

        DatabaseHelper helper(path);
        SqliteDownloadHistoryRepository downloads(helper);
        // Reads and writes work at once, on a fresh file.
        QCOMPARE(awaitTask(downloads.getAll()).size(), 0);
        awaitTask(downloads.insert(sampleRecord("new")));
        QCOMPARE(awaitTask(downloads.getAll()).size(), 1);

        // The old file is kept, byte for byte, beside the new one.
        const QStringList aside = damagedFiles(environment.root());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(environment.root() + "/" + aside.first()), damaged);
        QVERIFY(log.contains("moved to " + environment.root() + "/" + aside.first()));

        // Told once.
        QCOMPARE(helper.takeDamagedFileNotice(),
                 std::optional<QString>(environment.root() + "/" + aside.first()));
        QCOMPARE(helper.takeDamagedFileNotice(), std::nullopt);

        // The next start opens the fresh file as it is and moves nothing.
        helper.closeBlocking();
        DatabaseHelper again(path);
        QCOMPARE(awaitTask(SqliteDownloadHistoryRepository(again).getAll()).size(), 1);
        QCOMPARE(again.takeDamagedFileNotice(), std::nullopt);
        QCOMPARE(damagedFiles(environment.root()).size(), 1);
    }

    void healthyFileIsLeftAlone() {
        TestEnvironment environment;
        const QString path = environment.root() + "/vanekit.db";
        {
            DatabaseHelper helper(path);
            awaitTask(SqliteDownloadHistoryRepository(helper).insert(sampleRecord("kept")));
        }
        DatabaseHelper helper(path);
        QCOMPARE(awaitTask(SqliteDownloadHistoryRepository(helper).getAll()).size(), 1);
        QCOMPARE(helper.takeDamagedFileNotice(), std::nullopt);
        QVERIFY(damagedFiles(environment.root()).isEmpty());
    }

    void damagedNameCarriesTheTime() {
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        QCOMPARE(DatabaseHelper::damagedFileName("/data/vanekit.db", when),
                 "/data/vanekit.db.damaged-20260304-050607");
    }
};

QTEST_GUILESS_MAIN(DamagedDatabaseTest)
#include "tst_damaged_database.moc"
