/*
 * Tests the SQLite-backed download history and folder repositories, and the retrying layer that
 * keeps writes the store refused. init builds a test environment, one DatabaseHelper over a file
 * in it, and both repositories over that helper; cleanup tears them down in reverse order. Every
 * asynchronous call is driven to completion with awaitTask. Raw SQL run through the helper either
 * seeds rows the repositories would not write or checks columns as stored. SteppingClock makes
 * write stamps predictable wherever a case compares updatedAt values.
 */
#include <QTest>

#include "history_samples.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/history_folder_repository.h"
#include "infrastructure/database/retrying_history_repository.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/database/sqlite_exception.h"
#include "infrastructure/database/sqlite_history_folder_repository.h"
#include "platform/core/clock.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"
#include "support/full_disk_repository.h"
#include "support/test_environment.h"

#include <sqlite3.h>

namespace {
// A clock that moves one second forward on every reading.
class SteppingClock {
public:
    // Installs a clock whose each reading first adds one to m_ticks, so readings fall one, two,
    // three seconds after the sample time. The lambda captures this, so the override is only valid
    // while the object lives, and the destructor removes it.
    SteppingClock() {
        Clock::setOverride([this] { return sampleTime(1000 * ++m_ticks); });
    }
    ~SteppingClock() { Clock::setOverride({}); }
    // Returns what the next reading will give without taking it, so a case can compute the
    // expected stamp before the write that reads the clock.
    QDateTime next() const { return sampleTime(1000 * (m_ticks + 1)); }

private:
    // Number of readings taken so far.
    qint64 m_ticks = 0;
};

using DownloadList = QList<DownloadHistoryModel>;
}  // namespace

// Lets QTest data columns hold DownloadStatus values and lists of them.
Q_DECLARE_METATYPE(DownloadStatus)

class RepositoriesTest : public QObject {
    Q_OBJECT
private:
    // Recreated in init for every case, so no case sees another's rows or files.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<DatabaseHelper> m_helper;
    // The repositories hold a reference to *m_helper, so cleanup destroys them before the helper.
    std::unique_ptr<SqliteDownloadHistoryRepository> m_downloads;
    std::unique_ptr<SqliteHistoryFolderRepository> m_folders;

    DownloadHistoryModel stored(const QString& id) {
        const auto record = awaitTask(m_downloads->getById(id));
        // Throws instead of dereferencing an empty optional, so a missing row fails the case.
        if (!record) {
            throw std::runtime_error("record missing");
        }
        return *record;
    }

private Q_SLOTS:
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_helper = std::make_unique<DatabaseHelper>(m_env->root() + QStringLiteral("/vanekit.db"));
        m_downloads = std::make_unique<SqliteDownloadHistoryRepository>(*m_helper);
        m_folders = std::make_unique<SqliteHistoryFolderRepository>(*m_helper);
    }
    // Order matters: repositories go before the helper they reference, and the helper before the
    // environment that holds its file.
    void cleanup() {
        m_folders.reset();
        m_downloads.reset();
        m_helper.reset();
        m_env.reset();
    }

    // getAll on an empty table gives an empty list; afterwards the record with the later
    // created_at comes first.
    void listsNewestFirst() {
        QCOMPARE(awaitTask(m_downloads->getAll()), DownloadList());
        const auto older = sampleRecord(QStringLiteral("1"), 0);
        const auto newer = sampleRecord(QStringLiteral("2"), 1);
        awaitTask(m_downloads->insert(older));
        awaitTask(m_downloads->insert(newer));
        QCOMPARE(awaitTask(m_downloads->getAll()), DownloadList({newer, older}));
        QCOMPARE(awaitTask(m_downloads->getById(QStringLiteral("2"))), std::optional(newer));
        // An unknown id gives nullopt, not an error.
        QCOMPARE(awaitTask(m_downloads->getById(QStringLiteral("9"))), std::nullopt);
    }

    void listsByTheStoredTextNewestFirst() {
        // Rows written by other builds may carry microseconds; the order is that of the text.
        const QStringList stored{"2024-05-01T12:00:00.123", "2024-05-01T12:00:00.124",
                                 "2024-05-01T12:00:00.123456", "2023-12-31T23:59:59.999"};
        for (int i = 0; i < stored.size(); ++i) {
            // The raw inserts fill only the required columns and keep each timestamp text exactly
            // as written.
            auto job = [i, text = stored[i]](SqliteConnection& db) {
                db.execute(
                    QStringLiteral("INSERT INTO download_history (id, url, save_path, format, created_at, "
                                   "updated_at) VALUES (?, 'u', '/p', 'MP3 128kbps', ?, ?)"),
                    {QString::number(i), text, text});
            };
            awaitTask(m_helper->run(std::move(job)));
        }
        QStringList ids;
        for (const auto& record : awaitTask(m_downloads->getAll())) {
            ids.append(record.id);
        }
        // Rows sort descending by text. .124 is above .123456, which is above .123 because it is
        // longer with the same start, and the earlier-year value comes last. That gives ids 1, 2,
        // 0, 3.
        QCOMPARE(ids, QStringList({"1", "2", "0", "3"}));
    }

    // Only the rows of the statuses asked for are read, newest first; a status name this build
    // does not know reads as pending, as it does everywhere else.
    void listsByStatus_data() {
        QTest::addColumn<QList<DownloadStatus>>("asked");
        QTest::addColumn<QStringList>("ids");
        using S = DownloadStatus;
        // Record 7 reads as pending, so it joins 2 and 1 for the running statuses and, being
        // newest, leads.
        QTest::newRow("claiming to run") << QList{S::downloading, S::pending} << QStringList{"7", "2", "1"};
        QTest::newRow("completed") << QList{S::completed} << QStringList{"4"};
        QTest::newRow("ended badly") << QList{S::canceled, S::failed} << QStringList{"6", "5"};
        QTest::newRow("pending") << QList{S::pending} << QStringList{"7", "1"};
        QTest::newRow("none") << QList<DownloadStatus>() << QStringList();
        QTest::newRow("every one") << QList{S::pending,   S::downloading, S::paused,
                                            S::completed, S::failed,      S::canceled}
                                   << QStringList{"7", "6", "5", "4", "3", "2", "1"};
    }
    void listsByStatus() {
        QFETCH(QList<DownloadStatus>, asked);
        QFETCH(QStringList, ids);
        // Ids 1 to 6 get these statuses in order, with created times one second apart, so a higher
        // id is newer.
        const QList<DownloadStatus> statuses{DownloadStatus::pending, DownloadStatus::downloading,
                                             DownloadStatus::paused,  DownloadStatus::completed,
                                             DownloadStatus::failed,  DownloadStatus::canceled};
        for (int i = 0; i < statuses.size(); ++i) {
            DownloadHistoryModel record = sampleRecord(QString::number(i + 1), i * 1000);
            record.status = statuses[i];
            awaitTask(m_downloads->insert(record));
        }
        // Id 7 is the newest. Its stored status is then rewritten to a known name in the wrong
        // case, which every reader takes as pending, so it must come back whenever pending is
        // asked for.
        DownloadHistoryModel unknown = sampleRecord(QStringLiteral("7"), 9000);
        awaitTask(m_downloads->insert(unknown));
        awaitTask(m_helper->run([](SqliteConnection& db) {
            db.execute(QStringLiteral("UPDATE download_history SET status = 'Downloading' WHERE id = '7'"));
        }));

        const DownloadList found = awaitTask(m_downloads->getByStatus(asked));
        QStringList foundIds;
        for (const DownloadHistoryModel& record : found) {
            foundIds << record.id;
            // Each returned record has an asked status and equals its getById read, so the status
            // query and the single-row read decode rows alike.
            QVERIFY(asked.contains(record.status));
            QCOMPARE(record, stored(record.id));
        }
        QCOMPARE(foundIds, ids);
    }

    // A status the store refused shows in the reads by status as in every other read: it takes
    // its row out of the answer or brings it in.
    void unsavedStatusesCountInTheReadsByStatus() {
        // One store is reached two ways: directly through sqlite, and through the failing wrapper
        // with the retrying layer on top.
        auto sqlite = std::make_shared<SqliteDownloadHistoryRepository>(*m_helper);
        auto full = std::make_shared<FullDiskRepository>(sqlite);
        RetryingHistoryRepository retrying(full);
        DownloadHistoryModel running = sampleRecord(QStringLiteral("1"), 0);
        DownloadHistoryModel done = sampleRecord(QStringLiteral("2"), 1000);
        done.status = DownloadStatus::completed;
        awaitTask(sqlite->insert(running));
        awaitTask(sqlite->insert(done));
        // While full is set, writes through the wrapper fail with SqliteException, and the
        // retrying layer keeps the change as unsaved.
        full->full = true;
        // Record 1 moves from running to failed and record 2 from completed to downloading; both
        // writes are refused.
        for (const auto& [id, status] : {std::pair{QStringLiteral("1"), DownloadStatus::failed},
                                         std::pair{QStringLiteral("2"), DownloadStatus::downloading}}) {
            bool refused = false;
            try {
                awaitTask(retrying.updateStatus(id, status));
            } catch (const SqliteException&) {
                refused = true;
            }
            QVERIFY(refused);
        }
        const QList<DownloadStatus> claimsToRun{DownloadStatus::downloading, DownloadStatus::pending};
        const auto idsOf = [](const DownloadList& records) {
            QStringList ids;
            for (const DownloadHistoryModel& record : records) {
                ids << record.id;
            }
            return ids;
        };
        // The store still holds the old statuses, so only record 1 claims to run there.
        QCOMPARE(idsOf(awaitTask(sqlite->getByStatus(claimsToRun))), QStringList{"1"});
        // The retrying read applies the unsaved statuses first: 1 now reads failed and drops out,
        // while 2 reads downloading and comes in.
        const DownloadList shown = awaitTask(retrying.getByStatus(claimsToRun));
        QCOMPARE(idsOf(shown), QStringList{"2"});
        QCOMPARE(shown.first().status, DownloadStatus::downloading);

        // Writes through the wrapper succeed again from here.
        full->full = false;
        QCOMPARE(idsOf(awaitTask(retrying.getByStatus(claimsToRun))), QStringList{"2"});
        // After the retrying read, the store itself answers 2, so the waiting statuses reached it
        // by then.
        QCOMPARE(idsOf(awaitTask(sqlite->getByStatus(claimsToRun))), QStringList{"2"});
    }

    // A bulk move the store refused waits as a narrow write does: the reads show it, and the
    // next write stores it. A bulk delete forgets what waited for its rows, once they are gone:
    // one that fails leaves the rows waiting for their changes still.
    void refusedBulkMoveWaitsForTheStore() {
        auto sqlite = std::make_shared<SqliteDownloadHistoryRepository>(*m_helper);
        auto full = std::make_shared<FullDiskRepository>(sqlite);
        RetryingHistoryRepository retrying(full);
        // Three rows without a folder, created one second apart.
        for (int i = 1; i <= 3; ++i) {
            DownloadHistoryModel record = sampleRecord(QString::number(i), 1000 * i);
            record.folderId.reset();
            awaitTask(sqlite->insert(record));
        }
        full->full = true;
        DownloadHistoryChanges move;
        move.folderId = std::optional(QStringLiteral("music"));
        const QList<QString> ids{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        bool refused = false;
        try {
            // The bulk move is refused as a whole. The store keeps no folder, yet every retrying
            // read shows the move, and all three ids wait as unsaved.
            awaitTask(retrying.updateFieldsOf(ids, move));
        } catch (const SqliteException&) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(awaitTask(sqlite->getById(QStringLiteral("1")))->folderId, std::nullopt);
        for (const DownloadHistoryModel& record : awaitTask(retrying.getAll())) {
            QCOMPARE(record.folderId, std::optional(QStringLiteral("music")));
        }
        QCOMPARE(retrying.unsavedIds().size(), 3);

        // With deletes refused too, the failed delete keeps all three unsaved entries, and row 3
        // still reads with the move.
        full->refuseDeletes = true;
        bool deleteRefused = false;
        try {
            awaitTask(retrying.deleteByIds({QStringLiteral("3"), QStringLiteral("2")}));
        } catch (const SqliteException&) {
            deleteRefused = true;
        }
        QVERIFY(deleteRefused);
        QCOMPARE(retrying.unsavedIds().size(), 3);
        QCOMPARE(awaitTask(retrying.getById(QStringLiteral("3")))->folderId,
                 std::optional(QStringLiteral("music")));

        full->refuseDeletes = false;
        full->full = false;
        // A delete that succeeds returns the record and drops that row's unsaved entry, leaving
        // two.
        const DownloadList removed = awaitTask(retrying.deleteByIds({QStringLiteral("3")}));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(retrying.unsavedIds().size(), 2);
        // This write to row 1 empties the unsaved set, and row 2's stored folder is the move
        // afterwards, so the write also stored the change waiting for the other row.
        awaitTask(retrying.updateStatus(QStringLiteral("1"), DownloadStatus::completed));
        QVERIFY(retrying.unsavedIds().isEmpty());
        QCOMPARE(awaitTask(sqlite->getById(QStringLiteral("2")))->folderId,
                 std::optional(QStringLiteral("music")));
        // Only rows 1 and 2 remain, since row 2 was never deleted.
        QCOMPARE(awaitTask(sqlite->getAll()).size(), 2);
    }

    void resolvesPrefixedSavePathsOnReading() {
        DownloadHistoryModel record = sampleRecord(QStringLiteral("1"));
        // Stored with the prefix; getAll and getById both return it as an absolute path below the
        // documents folder.
        record.savePath = QStringLiteral("app_documents://videos/a.mp4");
        awaitTask(m_downloads->insert(record));
        const QString resolved = AppPaths::documentsDir() + QStringLiteral("/videos/a.mp4");
        QCOMPARE(awaitTask(m_downloads->getAll()).at(0).savePath, resolved);
        QCOMPARE(stored(QStringLiteral("1")).savePath, resolved);
        // What this build writes is stored as given.
        const auto column = awaitTask(m_helper->run([](SqliteConnection& db) {
            return db.query(QStringLiteral("SELECT save_path FROM download_history"))
                .at(0)
                .value(QLatin1String("save_path"));
        }));
        QCOMPARE(column.toString(), QStringLiteral("app_documents://videos/a.mp4"));
    }

    void insertingAnExistingIdFails() {
        awaitTask(m_downloads->insert(sampleRecord(QStringLiteral("1"))));
        try {
            awaitTask(m_downloads->insert(sampleRecord(QStringLiteral("1"), 5)));
            QFAIL("the second insert should fail");
        } catch (const SqliteException& error) {
            // The extended code names the primary key constraint, and the count below shows the
            // first row was kept.
            QCOMPARE(error.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
        }
        QCOMPARE(awaitTask(m_downloads->getAll()).size(), 1);
    }

    void wholeRowUpdateAndDelete() {
        const auto record = sampleRecord(QStringLiteral("1"));
        awaitTask(m_downloads->insert(record));
        DownloadHistoryModel::Changes changes;
        changes.status = DownloadStatus::completed;
        changes.fileSize = 4096;
        changes.format = QStringLiteral("MP4");
        // The whole-row update writes the record as given, including the updatedAt from copyWith.
        // The stored row equals edited, so no clock stamp replaces that value.
        const auto edited = record.copyWith(sampleTime(9000), changes);
        awaitTask(m_downloads->update(edited));
        QCOMPARE(stored(QStringLiteral("1")), edited);

        awaitTask(m_downloads->update(sampleRecord(QStringLiteral("missing"))));  // no row: no effect
        // Deleting an unknown id is likewise quiet, as the next comparison shows.
        awaitTask(m_downloads->deleteById(QStringLiteral("missing")));
        QCOMPARE(awaitTask(m_downloads->getAll()), DownloadList({edited}));
        awaitTask(m_downloads->deleteById(QStringLiteral("1")));
        QCOMPARE(awaitTask(m_downloads->getAll()), DownloadList());
    }

    void narrowUpdatesTouchOnlyTheirColumns_data() {
        QTest::addColumn<QString>("column");
        QTest::newRow("status") << "status";
        QTest::newRow("progress") << "progress";
        QTest::newRow("file size") << "file_size";
        QTest::newRow("url") << "url";
        QTest::newRow("save path") << "save_path";
        QTest::newRow("format") << "format";
        QTest::newRow("clear folder") << "folder_id";
    }
    void narrowUpdatesTouchOnlyTheirColumns() {
        QFETCH(QString, column);
        const auto record = sampleRecord(QStringLiteral("1"));
        awaitTask(m_downloads->insert(record));
        // Installed after the insert, so only the narrow update reads it, and the stored updatedAt
        // must be the first reading.
        SteppingClock clock;

        DownloadHistoryChanges changes;
        DownloadHistoryModel expected = record;
        expected.updatedAt = clock.next();
        if (column == QLatin1String("status")) {
            changes.status = expected.status = DownloadStatus::canceled;
        } else if (column == QLatin1String("progress")) {
            changes.progress = expected.progress = 45;
        } else if (column == QLatin1String("file_size")) {
            // Larger than 32 bits, so the column must keep 64-bit values.
            changes.fileSize = expected.fileSize = 123456789012;
        } else if (column == QLatin1String("url")) {
            changes.url = expected.url = QStringLiteral("youtube_fallback:eyJ9");
        } else if (column == QLatin1String("save_path")) {
            changes.savePath = expected.savePath = QStringLiteral("/downloads/edited_1.mp4");
        } else if (column == QLatin1String("format")) {
            changes.format = expected.format = QStringLiteral("AAC");
        } else {
            // An empty inner optional asks to clear folder_id; the rest of the row must equal the
            // original.
            changes.folderId = std::optional<QString>();
            expected.folderId.reset();
        }
        awaitTask(m_downloads->updateFields(QStringLiteral("1"), changes));
        QCOMPARE(stored(QStringLiteral("1")), expected);
    }

    void statusAndProgressUpdatesStampTheTime() {
        const auto record = sampleRecord(QStringLiteral("1"));
        awaitTask(m_downloads->insert(record));
        SteppingClock clock;
        // Each narrow write takes one reading. updateStatus gets the first and updateProgress the
        // second, which overwrites it, so the row ends with second.
        const QDateTime first = clock.next();
        awaitTask(m_downloads->updateStatus(QStringLiteral("1"), DownloadStatus::failed));
        const QDateTime second = clock.next();
        awaitTask(m_downloads->updateProgress(QStringLiteral("1"), 35));
        DownloadHistoryModel expected = record;
        expected.status = DownloadStatus::failed;
        expected.progress = 35;
        expected.updatedAt = second;
        QCOMPARE(stored(QStringLiteral("1")), expected);
        QVERIFY(first < second);
    }

    void folderMoveDuringADownloadSurvivesItsEnd() {
        auto record = sampleRecord(QStringLiteral("1"));
        record.folderId.reset();
        awaitTask(m_downloads->insert(record));
        // The user moves the running download into a folder...
        DownloadHistoryChanges move;
        move.folderId = std::optional(QStringLiteral("music"));
        // Fields left unset in Changes are not written, so the later status write keeps the folder
        // chosen here.
        awaitTask(m_downloads->updateFields(QStringLiteral("1"), move));
        // ...and the engine then records the end of the transfer.
        DownloadHistoryChanges finish;
        finish.status = DownloadStatus::completed;
        finish.progress = 100;
        finish.fileSize = 2048;
        awaitTask(m_downloads->updateFields(QStringLiteral("1"), finish));
        const auto after = stored(QStringLiteral("1"));
        QCOMPARE(after.folderId, std::optional(QStringLiteral("music")));
        QCOMPARE(after.status, DownloadStatus::completed);
        QCOMPARE(after.fileSize, 2048);
    }

    // The bulk forms: the rows asked for and no others, the change times in the order of the
    // ids, the deleted records given back in that order; unknown ids are skipped.
    void bulkWritesTouchOnlyTheirRows() {
        DownloadList records;
        for (int i = 1; i <= 4; ++i) {
            records << sampleRecord(QString::number(i), 1000 * i);
            records.last().folderId.reset();
            awaitTask(m_downloads->insert(records.last()));
        }
        {
            // Scoped so the override ends before the reads below. Ids are stamped in the order
            // given, so 3 gets an earlier time than 1.
            SteppingClock clock;
            DownloadHistoryChanges move;
            move.folderId = std::optional(QStringLiteral("music"));
            // "missing" matches no row and is skipped without error.
            awaitTask(m_downloads->updateFieldsOf(
                {QStringLiteral("3"), QStringLiteral("missing"), QStringLiteral("1")}, move));
        }
        QCOMPARE(stored(QStringLiteral("3")).folderId, std::optional(QStringLiteral("music")));
        QCOMPARE(stored(QStringLiteral("1")).folderId, std::optional(QStringLiteral("music")));
        QVERIFY(stored(QStringLiteral("3")).updatedAt < stored(QStringLiteral("1")).updatedAt);
        // Rows not named keep every field.
        QCOMPARE(stored(QStringLiteral("2")), records.at(1));
        QCOMPARE(stored(QStringLiteral("4")), records.at(3));

        const DownloadList removed = awaitTask(
            m_downloads->deleteByIds({QStringLiteral("4"), QStringLiteral("missing"), QStringLiteral("2")}));
        // Deleted records come back in the order of the ids asked for, 4 then 2, with the unknown
        // id left out. An empty list deletes nothing and gives an empty list.
        QCOMPARE(removed, DownloadList({records.at(3), records.at(1)}));
        QCOMPARE(awaitTask(m_downloads->getAll()).size(), 2);
        QCOMPARE(awaitTask(m_downloads->deleteByIds({})), DownloadList());
    }

    // One transaction: a row that cannot be written keeps every other row as it was.
    void bulkWritesAreAllOrNothing_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("delete") << true;
        QTest::newRow("move") << false;
    }
    void bulkWritesAreAllOrNothing() {
        QFETCH(bool, deleting);
        DownloadList records;
        for (int i = 1; i <= 3; ++i) {
            records << sampleRecord(QString::number(i), 1000 * i);
            records.last().folderId.reset();
            awaitTask(m_downloads->insert(records.last()));
        }
        // The triggers abort any delete or update of row 3, which comes last in the id list, so
        // rows 1 and 2 would already be changed if the batch were not one transaction.
        awaitTask(m_helper->run([](SqliteConnection& db) {
            for (const char* event : {"DELETE", "UPDATE"}) {
                db.execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON download_history WHEN "
                                          "old.id = '3' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                               .arg(QLatin1String(event)));
            }
        }));
        const QList<QString> ids{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        bool failed = false;
        try {
            if (deleting) {
                awaitTask(m_downloads->deleteByIds(ids));
            } else {
                DownloadHistoryChanges move;
                move.folderId = std::optional(QStringLiteral("music"));
                awaitTask(m_downloads->updateFieldsOf(ids, move));
            }
        } catch (const SqliteException&) {
            failed = true;
        }
        QVERIFY(failed);
        // Rows 1 and 2 equal their inserted form, so the failed bulk write was undone as a whole.
        QCOMPARE(stored(QStringLiteral("1")), records.at(0));
        QCOMPARE(stored(QStringLiteral("2")), records.at(1));
        QCOMPARE(awaitTask(m_downloads->getAll()).size(), 3);
    }

    void foldersAreListedInCreationOrder() {
        // The stepping clock gives each new folder a later created time, which fixes the listing
        // order.
        SteppingClock clock;
        QCOMPARE(awaitTask(m_folders->getAllFolders()), QList<DownloadFolderModel>());
        const auto first = awaitTask(m_folders->createFolder(QStringLiteral("Zebra")));
        const auto second = awaitTask(m_folders->createFolder(QStringLiteral("  Apple ")));
        // New ids are 36 characters long and differ between folders.
        QCOMPARE(first.id.size(), 36);
        QVERIFY(first.id != second.id);
        QCOMPARE(second.name, QStringLiteral("  Apple "));  // taken as given
        // A new folder starts with order index 0.
        QCOMPARE(second.orderIndex, 0);
        QCOMPARE(awaitTask(m_folders->getAllFolders()), QList<DownloadFolderModel>({first, second}));

        const auto renamed = first.copyWith(QStringLiteral("Zoo"));
        awaitTask(m_folders->updateFolder(renamed));
        // Renaming keeps the folder's place in the list.
        QCOMPARE(awaitTask(m_folders->getAllFolders()), QList<DownloadFolderModel>({renamed, second}));
    }

    void deletingAFolderUnassignsOnlyItsDownloads() {
        const auto kept = awaitTask(m_folders->createFolder(QStringLiteral("Kept")));
        const auto gone = awaitTask(m_folders->createFolder(QStringLiteral("Gone")));
        DownloadList records;
        for (int i = 0; i < 5; ++i) {
            // Ids 0 to 2 go to the folder that will be deleted, 3 to the kept one, and 4 to none.
            auto record = sampleRecord(QString::number(i), i);
            record.folderId = i < 3 ? std::optional(gone.id) : i == 3 ? std::optional(kept.id) : std::nullopt;
            awaitTask(m_downloads->insert(record));
            // Prepending keeps the list newest first, as getAll returns it: ids 4, 3, 2, 1, 0.
            records.prepend(record);
        }
        awaitTask(m_folders->deleteFolder(gone.id));

        // Positions 2 to 4 hold ids 2, 1 and 0.
        for (int i = 2; i < 5; ++i) {
            records[i].folderId.reset();  // the three of the deleted folder, nothing else changed
        }
        QCOMPARE(awaitTask(m_downloads->getAll()), records);
        // Only the deleted folder is gone, and record 3 keeps its folder.
        QCOMPARE(awaitTask(m_folders->getAllFolders()), QList<DownloadFolderModel>({kept}));
    }

    void processWideRepositoriesUseTheDatabaseFolder() {
        auto record = sampleRecord(QStringLiteral("1"));
        // instance() gives process-wide repositories not built from m_helper; the file check below
        // shows their database lives in AppPaths::databaseDir().
        awaitTask(DownloadHistoryRepository::instance().insert(record));
        const auto folder = awaitTask(HistoryFolderRepository::instance().createFolder(QStringLiteral("A")));
        QCOMPARE(awaitTask(DownloadHistoryRepository::instance().getAll()), DownloadList({record}));
        QCOMPARE(awaitTask(HistoryFolderRepository::instance().getAllFolders()).size(), 1);
        QVERIFY(QFile::exists(AppPaths::databaseDir() + QStringLiteral("/vanekit.db")));
        // folder is kept only so createFolder runs; its value is not checked.
        Q_UNUSED(folder);
    }
};

QTEST_GUILESS_MAIN(RepositoriesTest)
#include "tst_repositories.moc"
