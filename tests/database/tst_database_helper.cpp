/*
 * Checks how DatabaseHelper opens, creates and upgrades the download history file, working through
 * the repositories and the helper's run method. writeOldFile reproduces files at schema versions 1
 * to 4. tableInfo renders each column as one string, so schemas compare as string lists against
 * kFreshHistoryColumns and kFolderColumns. Further tests cover a failed upgrade rolling back, a
 * newer file opened as it is, calls made while the file is still opening, a failed open being
 * retried, and reopening after close.
 */
#include <QDir>
#include <QTest>

#include "history_samples.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/database/sqlite_exception.h"
#include "infrastructure/database/sqlite_history_folder_repository.h"
#include "platform/core/task_utils.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

namespace {
// "name type notnull default pk" for every column, in table order.
QStringList tableInfo(DatabaseHelper& helper, const QString& table) {
    return awaitTask(helper.run([table](SqliteConnection& db) {
        QStringList columns;
        for (const SqlRow& row : db.query(QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table})) {
            const QVariant fallback = row.value(QLatin1String("dflt_value"));
            columns.append(QStringList{row.value(QLatin1String("name")).toString(),
                                       row.value(QLatin1String("type")).toString(),
                                       row.value(QLatin1String("notnull")).toString(),
                                       fallback.isValid() ? fallback.toString() : QStringLiteral("NULL"),
                                       row.value(QLatin1String("pk")).toString()}
                               .join(QLatin1Char(' ')));
        }
        return columns;
    }));
}

// Returns the schema version stored in the file's user_version.
int userVersion(DatabaseHelper& helper) {
    return awaitTask(helper.run([](SqliteConnection& db) { return db.userVersion(); }));
}

// The statement is left unclosed: writeOldFile appends the columns of later versions and then the
// closing parenthesis.
const QString kVersion1History = QStringLiteral(
    "CREATE TABLE download_history (id TEXT PRIMARY KEY, title TEXT, thumbnail TEXT, description TEXT, "
    "url TEXT NOT NULL, save_path TEXT NOT NULL, format TEXT NOT NULL, file_size INTEGER DEFAULT 0, "
    "progress INTEGER DEFAULT 0, status TEXT NOT NULL DEFAULT 'pending', created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL");

// A file as an older build left it at `version`, with three downloads (and one folder from
// version 4 on).
void writeOldFile(const QString& path, int version) {
    auto db = SqliteConnection::open(path);
    QString history = kVersion1History;
    if (version >= 2) {
        history += QStringLiteral(", duration INTEGER DEFAULT 0");
    }
    if (version >= 3) {
        history += QStringLiteral(", extractor TEXT");
    }
    // The version-4 folders table has no order_index column, so the upgrade must add it, with
    // default 0.
    if (version >= 4) {
        history += QStringLiteral(", folder_id TEXT");
        db->execute(
            QStringLiteral("CREATE TABLE download_folders (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                           "created_at TEXT NOT NULL)"));
        db->execute(
            QStringLiteral("INSERT INTO download_folders VALUES ('f1', 'Old folder', "
                           "'2024-01-01T00:00:00.000')"));
    }
    db->execute(history + QStringLiteral(")"));
    // Rows 1 to 3 get file sizes 100, 200 and 300 and creation times on successive days, so row 3
    // is the newest.
    for (int i = 1; i <= 3; ++i) {
        db->execute(
            QStringLiteral("INSERT INTO download_history (id, title, url, save_path, format, file_size, "
                           "progress, status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {QString::number(i), QStringLiteral("old %1").arg(i),
             QStringLiteral("https://m.example/%1").arg(i), QStringLiteral("/d/%1.mp4").arg(i),
             QStringLiteral("720p"), i * 100, 100, QStringLiteral("completed"),
             QStringLiteral("2024-01-0%1T10:00:00.000").arg(i),
             QStringLiteral("2024-01-0%1T10:00:00.000").arg(i)});
    }
    // The version is stamped last, after the tables and rows exist.
    db->setUserVersion(version);
}

// A fresh file puts duration between file_size and progress, while an upgraded file appends it
// after the original twelve columns, so the two schemas differ in order.
const QStringList kFreshHistoryColumns{
    "id TEXT 0 NULL 1",          "title TEXT 0 NULL 0",       "thumbnail TEXT 0 NULL 0",
    "description TEXT 0 NULL 0", "url TEXT 1 NULL 0",         "save_path TEXT 1 NULL 0",
    "format TEXT 1 NULL 0",      "file_size INTEGER 0 0 0",   "duration INTEGER 0 0 0",
    "progress INTEGER 0 0 0",    "status TEXT 1 'pending' 0", "created_at TEXT 1 NULL 0",
    "updated_at TEXT 1 NULL 0",  "extractor TEXT 0 NULL 0",   "folder_id TEXT 0 NULL 0"};
// order_index defaults to 0.
const QStringList kFolderColumns{"id TEXT 0 NULL 1", "name TEXT 1 NULL 0", "created_at TEXT 1 NULL 0",
                                 "order_index INTEGER 0 0 0"};
}  // namespace

class DatabaseHelperTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshFileGetsBothTablesAtVersionFive() {
        TestEnvironment env;
        DatabaseHelper helper(env.root() + QStringLiteral("/fresh.db"));
        QCOMPARE(userVersion(helper), 5);
        QCOMPARE(tableInfo(helper, QStringLiteral("download_history")), kFreshHistoryColumns);
        QCOMPARE(tableInfo(helper, QStringLiteral("download_folders")), kFolderColumns);
    }

    void defaultFileLivesInTheDatabaseFolder() {
        TestEnvironment env;
        // The default instance places its file in the app's data folder under the test environment
        // root.
        QCOMPARE(DatabaseHelper::instance().databasePath(),
                 env.root() + QStringLiteral("/data/Klipvane/vanekit.db"));
        QCOMPARE(userVersion(DatabaseHelper::instance()), 5);
        QVERIFY(QFile::exists(env.root() + QStringLiteral("/data/Klipvane/vanekit.db")));
    }

    void upgradesOlderFilesKeepingEveryRow_data() {
        QTest::addColumn<int>("version");
        // There is one row for each older version, 1 to 4.
        for (int version = 1; version <= 4; ++version) {
            QTest::addRow("version %d", version) << version;
        }
    }
    void upgradesOlderFilesKeepingEveryRow() {
        QFETCH(int, version);
        TestEnvironment env;
        const QString path = env.root() + QStringLiteral("/old.db");
        writeOldFile(path, version);
        DatabaseHelper helper(path);
        SqliteDownloadHistoryRepository downloads(helper);
        SqliteHistoryFolderRepository folders(helper);

        const QList<DownloadHistoryModel> records = awaitTask(downloads.getAll());
        QCOMPARE(userVersion(helper), 5);
        QCOMPARE(records.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const DownloadHistoryModel& record = records[i];
            const int number = 3 - i;  // newest first
            QCOMPARE(record.id, QString::number(number));
            QCOMPARE(record.title, std::optional(QStringLiteral("old %1").arg(number)));
            // For example, record 0 is id 3, with file size 300.
            QCOMPARE(record.fileSize, number * 100);
            QCOMPARE(record.status, DownloadStatus::completed);
            // Files before version 2 had no duration column, so the added column's default of 0
            // applies; extractor and folder id stay null.
            QCOMPARE(record.duration, 0);
            QCOMPARE(record.extractor, std::nullopt);
            QCOMPARE(record.folderId, std::nullopt);
        }
        // Added columns come after the original twelve, in the order of the upgrade steps.
        QStringList columns;
        for (const QString& column : tableInfo(helper, QStringLiteral("download_history"))) {
            columns.append(column.section(QLatin1Char(' '), 0, 0));
        }
        QCOMPARE(columns.mid(12), QStringList({"duration", "extractor", "folder_id"}));
        QCOMPARE(columns.size(), 15);
        QCOMPARE(tableInfo(helper, QStringLiteral("download_folders")), kFolderColumns);
        const QList<DownloadFolderModel> kept = awaitTask(folders.getAllFolders());
        // Only version-4 files had a folder; it keeps its name and gets order index 0.
        QCOMPARE(kept.size(), version >= 4 ? 1 : 0);
        if (version >= 4) {
            QCOMPARE(kept[0].name, QStringLiteral("Old folder"));
            QCOMPARE(kept[0].orderIndex, 0);
        }
    }

    void failedUpgradeLeavesTheFileUntouched() {
        TestEnvironment env;
        const QString path = env.root() + QStringLiteral("/broken.db");
        writeOldFile(path, 3);
        {
            // A folders table that a version-3 file cannot have: the upgrade's CREATE fails
            // after its ALTER TABLE already ran.
            auto db = SqliteConnection::open(path);
            db->execute(QStringLiteral("CREATE TABLE download_folders (id TEXT)"));
        }
        DatabaseHelper helper(path);
        // The upgrade failure surfaces as SqliteException on first use, not in the constructor.
        QVERIFY_THROWS_EXCEPTION(SqliteException,
                                 awaitTask(SqliteDownloadHistoryRepository(helper).getAll()));
        helper.closeBlocking();
        auto db = SqliteConnection::open(path);
        // The upgrade ran as one unit: the version is still 3, there is no folder_id column
        // although its ALTER TABLE had run, and all three rows remain.
        QCOMPARE(db->userVersion(), 3);
        QCOMPARE(db->query(QStringLiteral("SELECT name FROM pragma_table_info('download_history') "
                                          "WHERE name = 'folder_id'"))
                     .size(),
                 0);
        QCOMPARE(db->query(QStringLiteral("SELECT * FROM download_history")).size(), 3);
    }

    void newerFileOpensWithoutMigrating() {
        TestEnvironment env;
        const QString path = env.root() + QStringLiteral("/newer.db");
        {
            DatabaseHelper helper(path);
            awaitTask(SqliteDownloadHistoryRepository(helper).insert(sampleRecord(QStringLiteral("1"))));
            awaitTask(helper.run([](SqliteConnection& db) {
                // Simulates a file from a later schema: an extra column and user version 7, above
                // the 5 this helper knows.
                db.execute(QStringLiteral("ALTER TABLE download_history ADD COLUMN rating INTEGER"));
                db.setUserVersion(7);
            }));
        }
        LogCapture log;
        DatabaseHelper helper(path);
        const QList<DownloadHistoryModel> records =
            awaitTask(SqliteDownloadHistoryRepository(helper).getAll());
        // The record reads back equal to the sample, so the unknown rating column is ignored, and
        // the version stays 7 instead of being lowered.
        QCOMPARE(records, QList<DownloadHistoryModel>{sampleRecord(QStringLiteral("1"))});
        QCOMPARE(userVersion(helper), 7);
        QVERIFY(log.contains(QStringLiteral("has schema version 7, newer than 5; opened without migrating")));
    }

    void callsIssuedDuringTheOpenShareItAndCompleteInOrder() {
        TestEnvironment env;
        LogCapture log;
        DatabaseHelper helper(env.root() + QStringLiteral("/order.db"));
        SqliteDownloadHistoryRepository downloads(helper);
        QList<int> completed;
        for (int i = 0; i < 50; ++i) {
            spawn([](SqliteDownloadHistoryRepository& repo, QList<int>& done, int index) -> QCoro::Task<> {
                co_await repo.insert(sampleRecord(QString::number(1000 + index), index));
                done.append(index);
            }(downloads, completed, i));
        }
        // Nothing has completed yet, so none of the fifty inserts finished before the file was
        // opened.
        QVERIFY(completed.isEmpty());
        const QList<DownloadHistoryModel> records = awaitTask(downloads.getAll());
        QCOMPARE(records.size(), 50);  // the read queued behind all fifty inserts
        QList<int> expected(50);
        std::iota(expected.begin(), expected.end(), 0);
        // The inserts complete in the order they were issued, 0 to 49.
        QCOMPARE(completed, expected);
        // All fifty-one calls shared a single open of the file.
        QCOMPARE(log.allLines().filter(QStringLiteral("[Database] Opened")).size(), 1);
    }

    void failedOpenFailsQueuedCallsAndIsRetried() {
        TestEnvironment env;
        const QString folder = env.root() + QStringLiteral("/later");
        // The folder does not exist yet, so opening the file fails.
        DatabaseHelper helper(folder + QStringLiteral("/h.db"));
        SqliteDownloadHistoryRepository downloads(helper);
        int failures = 0;
        for (int i = 0; i < 3; ++i) {
            spawn([](SqliteDownloadHistoryRepository& repo, int& failed) -> QCoro::Task<> {
                try {
                    co_await repo.getAll();
                } catch (const SqliteException&) {
                    ++failed;
                }
            }(downloads, failures));
        }
        // Every call queued behind the failed open fails with it.
        QTRY_COMPARE(failures, 3);
        QVERIFY(QDir().mkpath(folder));
        // Once the folder exists, the next call opens the file again instead of reusing the
        // failure, and an empty history comes back.
        QCOMPARE(awaitTask(downloads.getAll()), QList<DownloadHistoryModel>());
    }

    void closeForgetsTheDatabaseUntilTheNextUse() {
        TestEnvironment env;
        LogCapture log;
        DatabaseHelper helper(env.root() + QStringLiteral("/c.db"));
        SqliteDownloadHistoryRepository downloads(helper);
        awaitTask(downloads.insert(sampleRecord(QStringLiteral("1"))));
        // close drops the open database. The next read reopens the file, so "Opened" is logged
        // twice and the inserted row is still there.
        awaitTask(helper.close());
        QCOMPARE(awaitTask(downloads.getAll()).size(), 1);
        QCOMPARE(log.allLines().filter(QStringLiteral("[Database] Opened")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(DatabaseHelperTest)
#include "tst_database_helper.moc"
