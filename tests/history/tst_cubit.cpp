/*
 * Exercises the history cubit against a fixture world of stored records, folders, an analytics log
 * and a download engine, covering loading, selection, folder edits, moving records, engine
 * operations and edited files. Each test starts from a fresh world built in init and dropped in
 * cleanup. It drives the cubit through its public calls, blocks on the returned tasks with
 * TestTasks::waitFor, and then checks both the stored data and cubit().state(). StateRecorder and
 * QSignalSpy watch the emitted states, so tests can assert the order of intermediate states and
 * that states equal to the current one are not emitted.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "history_cubit_fixture.h"
#include "platform/core/app_exception.h"
#include "platform/core/clock.h"
#include "support/wait_for_task.h"

namespace {
// True when at least one recorded state had the loading flag set; an empty list gives false. This
// tells visible reloads, which show the flag at some point, from silent ones.
bool anyLoading(const QList<HistoryState>& states) {
    return std::any_of(states.cbegin(), states.cend(), [](const HistoryState& s) { return s.isLoading; });
}
}  // namespace

// Takes the fixture's helpers (world(), cubit(), idsOf, namesOf) by private inheritance. Qt Test
// runs each private slot as a test case, with init before it and cleanup after it.
class HistoryCubitTest : public QObject, HistoryCubitFixture {
    Q_OBJECT
private Q_SLOTS:
    // A new world and cubit for each test keep records, folders and logged events from leaking
    // between cases.
    void init() { makeWorld(); }
    void cleanup() {
        // Hands the clock reset to dropWorld, so a fake clock set by a move test cannot reach
        // later tests, even when that test fails before resetting it.
        dropWorld([] { Clock::setOverride({}); });
    }

    // --- loading

    void loadsNewestFirstWithFoldersOldestFirst() {
        // Record 2 is stored 1000 after record 1, so a newest-first list must show 2 before 1. The
        // folders are added Older and then Newer and must come back in that creation order.
        world().addRecord(QStringLiteral("1"), 0);
        world().addRecord(QStringLiteral("2"), 1000);
        world().addFolder(QStringLiteral("Older"));
        world().addFolder(QStringLiteral("Newer"));
        StateRecorder recorder(cubit());
        TestTasks::waitFor(cubit().loadDownloads());
        // A visible load emits exactly two states: first the loading flag with an empty list, then
        // the loaded lists with the flag cleared.
        QCOMPARE(recorder.states.size(), 2);
        QVERIFY(recorder.states.at(0).isLoading);
        QVERIFY(recorder.states.at(0).downloads.isEmpty());
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"2", "1"}));
        QCOMPARE(namesOf(cubit().state().folders), QStringList({"Older", "Newer"}));
        QVERIFY(!cubit().state().isLoading);
    }

    void silentLoadNeverShowsTheFlag() {
        world().addRecord(QStringLiteral("1"), 0);
        StateRecorder recorder(cubit());
        // Passing true makes the load silent: one state with the data and never a loading state.
        TestTasks::waitFor(cubit().loadDownloads(true));
        QCOMPARE(recorder.states.size(), 1);
        QVERIFY(!anyLoading(recorder.states));
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"1"}));
    }

    // --- selection

    void selectionNeedsSelectionMode() {
        // Outside selection mode both toggling and select-all are ignored, so no state is emitted
        // at all.
        QSignalSpy spy(&cubit(), &CubitBase::stateChanged);
        cubit().toggleItemSelection(QStringLiteral("1"));
        cubit().selectAll({QStringLiteral("1"), QStringLiteral("2")});
        QCOMPARE(spy.count(), 0);
        QVERIFY(cubit().state().selectedItemIds.isEmpty());
    }

    // The selection keeps click order rather than sorted order. Toggling an id that is already
    // selected removes it, and selectAll replaces the whole selection with the given list in its
    // own order.
    void togglesItemsInSelectionOrder() {
        cubit().toggleSelectionMode();
        QVERIFY(cubit().state().isSelectionMode);
        cubit().toggleItemSelection(QStringLiteral("3"));
        cubit().toggleItemSelection(QStringLiteral("1"));
        cubit().toggleItemSelection(QStringLiteral("2"));
        QCOMPARE(cubit().state().selectedItemIds, QStringList({"3", "1", "2"}));
        cubit().toggleItemSelection(QStringLiteral("1"));
        QCOMPARE(cubit().state().selectedItemIds, QStringList({"3", "2"}));
        cubit().selectAll({QStringLiteral("5"), QStringLiteral("4")});
        QCOMPARE(cubit().state().selectedItemIds, QStringList({"5", "4"}));
    }

    void leavingSelectionModeEmptiesTheSelection() {
        cubit().toggleSelectionMode();
        cubit().toggleItemSelection(QStringLiteral("1"));
        // Turning selection mode off empties the selection, so turning it back on starts with
        // nothing selected.
        cubit().toggleSelectionMode();
        QVERIFY(!cubit().state().isSelectionMode);
        QVERIFY(cubit().state().selectedItemIds.isEmpty());
        cubit().toggleSelectionMode();
        QVERIFY(cubit().state().selectedItemIds.isEmpty());
    }

    void selectsAndClearsTheFolderFilter() {
        cubit().selectFolder(QStringLiteral("f-1"));
        QCOMPARE(cubit().state().selectedFolderId, std::optional(QStringLiteral("f-1")));
        // Passing nullopt clears the folder filter rather than leaving the previous folder
        // selected.
        cubit().selectFolder(std::nullopt);
        QCOMPARE(cubit().state().selectedFolderId, std::nullopt);
    }

    void equalStatesAreNotDelivered() {
        world().addRecord(QStringLiteral("1"), 0);
        TestTasks::waitFor(cubit().loadDownloads(true));
        QSignalSpy spy(&cubit(), &CubitBase::stateChanged);
        // After the first silent load, the identical second load and the clear of an already-empty
        // folder filter yield states equal to the current one and emit nothing. Setting f-1 emits
        // once and repeating it emits nothing, so the count is 1.
        TestTasks::waitFor(cubit().loadDownloads(true));
        cubit().selectFolder(std::nullopt);
        cubit().selectFolder(QStringLiteral("f-1"));
        cubit().selectFolder(QStringLiteral("f-1"));
        QCOMPARE(spy.count(), 1);
    }

    // --- folders

    void blankFolderNamesDoNothing() {
        TestTasks::waitFor(cubit().loadDownloads(true));
        QSignalSpy spy(&cubit(), &CubitBase::stateChanged);
        // Spaces and a tab trim to an empty name, so nothing is stored, no analytics event is
        // logged and no state is emitted.
        TestTasks::waitFor(cubit().createFolder(QStringLiteral(" \t ")));
        QVERIFY(world().storedFolders().isEmpty());
        QVERIFY(world().analytics->events.isEmpty());
        QCOMPARE(spy.count(), 0);
    }

    void createsATrimmedFolderAndLogsIt() {
        // Surrounding spaces are trimmed before storing, and the logged event carries the trimmed
        // name under folder_name.
        TestTasks::waitFor(cubit().createFolder(QStringLiteral("  Trips  ")));
        QCOMPARE(namesOf(world().storedFolders()), QStringList({"Trips"}));
        QCOMPARE(namesOf(cubit().state().folders), QStringList({"Trips"}));
        QCOMPARE(world().analytics->events.size(), 1);
        QCOMPARE(world().analytics->events.at(0).first, QStringLiteral("create_folder"));
        QCOMPARE(world().analytics->events.at(0).second,
                 QVariantMap({{QStringLiteral("folder_name"), QStringLiteral("Trips")}}));
    }

    void renamesInPlace() {
        world().addFolder(QStringLiteral("A"));
        const DownloadFolderModel middle = world().addFolder(QStringLiteral("B"));
        world().addFolder(QStringLiteral("C"));
        TestTasks::waitFor(cubit().loadDownloads(true));
        StateRecorder recorder(cubit());
        // Renaming the middle of three folders keeps its position. The first emitted state already
        // carries the trimmed new name in the same slot, and the store and the final state agree
        // with it.
        TestTasks::waitFor(cubit().renameFolder(middle.id, QStringLiteral("  Beach ")));
        QVERIFY(!recorder.states.isEmpty());
        QCOMPARE(namesOf(recorder.states.first().folders), QStringList({"A", "Beach", "C"}));
        QCOMPARE(namesOf(world().storedFolders()), QStringList({"A", "Beach", "C"}));
        QCOMPARE(namesOf(cubit().state().folders), QStringList({"A", "Beach", "C"}));
    }

    void renameOfUnknownIdOrToBlankDoesNothing() {
        const DownloadFolderModel folder = world().addFolder(QStringLiteral("A"));
        TestTasks::waitFor(cubit().loadDownloads(true));
        QSignalSpy spy(&cubit(), &CubitBase::stateChanged);
        // An unknown id and a blank name are both ignored: no emission and no change to the stored
        // name.
        TestTasks::waitFor(cubit().renameFolder(QStringLiteral("no-such-id"), QStringLiteral("B")));
        TestTasks::waitFor(cubit().renameFolder(folder.id, QStringLiteral("   ")));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(namesOf(world().storedFolders()), QStringList({"A"}));
    }

    void failedRenameShowsTheStoredName() {
        const DownloadFolderModel folder = world().addFolder(QStringLiteral("A"));
        TestTasks::waitFor(cubit().loadDownloads(true));
        // failNextWrite makes the next folder store write fail. The rename must rethrow
        // AppException and leave the state showing the name still stored, A.
        world().folders->failNextWrite = true;
        QVERIFY_THROWS_EXCEPTION(AppException,
                                 TestTasks::waitFor(cubit().renameFolder(folder.id, QStringLiteral("B"))));
        QCOMPARE(namesOf(cubit().state().folders), QStringList({"A"}));
    }

    void deletingTheSelectedFolderShowsAllAndKeepsItsRecords() {
        const DownloadFolderModel trips = world().addFolder(QStringLiteral("Trips"));
        world().addRecord(QStringLiteral("1"), 0);
        // Assigning the record to the folder first gives it a folderId, so the test can check that
        // deleting the folder unlinks the record instead of removing it.
        TestTasks::waitFor(cubit().assignItemToFolder(QStringLiteral("1"), trips.id));
        cubit().selectFolder(trips.id);
        StateRecorder recorder(cubit());
        TestTasks::waitFor(cubit().deleteFolder(trips.id));
        QVERIFY(!recorder.states.isEmpty());
        QVERIFY(recorder.states.first().folders.isEmpty());  // hidden before the database is touched
        QCOMPARE(recorder.states.first().selectedFolderId, std::nullopt);
        QVERIFY(world().storedFolders().isEmpty());
        QCOMPARE(world().stored(QStringLiteral("1"))->folderId, std::nullopt);
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"1"}));
        QCOMPARE(cubit().state().downloads.at(0).folderId, std::nullopt);
    }

    void deletingAnotherFolderKeepsTheSelection() {
        const DownloadFolderModel kept = world().addFolder(QStringLiteral("Kept"));
        const DownloadFolderModel gone = world().addFolder(QStringLiteral("Gone"));
        TestTasks::waitFor(cubit().loadDownloads(true));
        cubit().selectFolder(kept.id);
        // Deleting a folder other than the selected one must leave selectedFolderId untouched and
        // drop only the deleted folder from the list.
        TestTasks::waitFor(cubit().deleteFolder(gone.id));
        QCOMPARE(cubit().state().selectedFolderId, std::optional(kept.id));
        QCOMPARE(namesOf(cubit().state().folders), QStringList({"Kept"}));
    }

    void failedFolderDeletionBringsTheFolderBack() {
        const DownloadFolderModel folder = world().addFolder(QStringLiteral("Trips"));
        TestTasks::waitFor(cubit().loadDownloads(true));
        world().folders->failNextWrite = true;
        StateRecorder recorder(cubit());
        // The first emitted state already hides the folder. When the store write then fails, the
        // cubit rethrows and the folder comes back in the state.
        QVERIFY_THROWS_EXCEPTION(AppException, TestTasks::waitFor(cubit().deleteFolder(folder.id)));
        QVERIFY(!recorder.states.isEmpty());
        QVERIFY(recorder.states.first().folders.isEmpty());
        QCOMPARE(namesOf(cubit().state().folders), QStringList({"Trips"}));
    }

    void folderDeletionSucceedsWhenOnlyTheReloadFails() {
        const DownloadFolderModel folder = world().addFolder(QStringLiteral("Trips"));
        TestTasks::waitFor(cubit().loadDownloads(true));
        // failNextRead fails the list read that follows the delete. The delete still completes
        // without throwing, and the state drops the folder anyway.
        world().downloads->failNextRead();
        TestTasks::waitFor(cubit().deleteFolder(folder.id));  // no exception: the folder is gone
        QVERIFY(world().storedFolders().isEmpty());
        QVERIFY(cubit().state().folders.isEmpty());
    }

    // --- moving records

    void movesIntoAndOutOfAFolder() {
        const DownloadFolderModel folder = world().addFolder(QStringLiteral("Trips"));
        world().addRecord(QStringLiteral("1"), 0);
        // Fixes the clock at recordTime(60'000) so the stored updatedAt can be compared exactly.
        Clock::setOverride([] { return recordTime(60'000); });
        TestTasks::waitFor(cubit().assignItemToFolder(QStringLiteral("1"), folder.id));
        QCOMPARE(world().stored(QStringLiteral("1"))->folderId, std::optional(folder.id));
        QCOMPARE(world().stored(QStringLiteral("1"))->updatedAt, recordTime(60'000));
        QCOMPARE(cubit().state().downloads.at(0).folderId, std::optional(folder.id));
        // Passing nullopt moves the record out of its folder again.
        TestTasks::waitFor(cubit().assignItemToFolder(QStringLiteral("1"), std::nullopt));
        QCOMPARE(world().stored(QStringLiteral("1"))->folderId, std::nullopt);
    }

    void movingAMissingRecordDoesNothing() {
        // Counts reads before the move: an unknown id must start no list reload and must not
        // create a record.
        const int reads = world().downloads->reads();
        TestTasks::waitFor(cubit().assignItemToFolder(QStringLiteral("404"), QStringLiteral("f-1")));
        QCOMPARE(world().downloads->reads(), reads);
        QCOMPARE(world().stored(QStringLiteral("404")), std::nullopt);
    }

    void movingKeepsWhatARunningDownloadStoresMeanwhile() {
        const DownloadFolderModel folder = world().addFolder(QStringLiteral("Trips"));
        world().addRecord(QStringLiteral("1"), 0, DownloadStatus::downloading);
        // The engine's writes are queued behind the move's read of the record.
        auto move = cubit().assignItemToFolder(QStringLiteral("1"), folder.id);
        // The status update starts while the move is in progress. The final record must carry both
        // the engine's completed status and the new folder, so the move's write may not replace
        // the status with the downloading value it read earlier.
        auto finish = world().downloads->updateStatus(QStringLiteral("1"), DownloadStatus::completed);
        TestTasks::waitFor(std::move(finish));
        TestTasks::waitFor(std::move(move));
        const auto record = world().stored(QStringLiteral("1"));
        QCOMPARE(record->status, DownloadStatus::completed);
        QCOMPARE(record->folderId, std::optional(folder.id));
    }

    void bulkMoveFollowsSelectionOrderAndLeavesSelectionMode() {
        const DownloadFolderModel folder = world().addFolder(QStringLiteral("Trips"));
        for (int i = 1; i <= 3; ++i) {
            world().addRecord(QString::number(i), i);
        }
        TestTasks::waitFor(cubit().loadDownloads(true));
        cubit().toggleSelectionMode();
        for (const char* id : {"3", "1", "2"}) {
            cubit().toggleItemSelection(QString::fromLatin1(id));
        }
        qint64 tick = 0;
        // Each clock read returns 1000 more than the one before it, so the updatedAt order of the
        // three records shows their write order. That order is 3, 1, 2, matching the selection
        // order.
        Clock::setOverride([&tick] { return recordTime(60'000 + 1000 * ++tick); });
        TestTasks::waitFor(cubit().assignSelectedItemsToFolder(folder.id));
        // Resets the clock right after the move so the later reads of the records are not
        // affected.
        Clock::setOverride({});

        const auto three = world().stored(QStringLiteral("3"));
        const auto one = world().stored(QStringLiteral("1"));
        const auto two = world().stored(QStringLiteral("2"));
        QCOMPARE(three->folderId, std::optional(folder.id));
        QCOMPARE(one->folderId, std::optional(folder.id));
        QCOMPARE(two->folderId, std::optional(folder.id));
        QVERIFY(three->updatedAt < one->updatedAt);
        QVERIFY(one->updatedAt < two->updatedAt);
        // A bulk move that moved records leaves selection mode and empties the selection.
        QVERIFY(!cubit().state().isSelectionMode);
        QVERIFY(cubit().state().selectedItemIds.isEmpty());
    }

    void bulkMoveWithoutSelectionStaysInSelectionMode() {
        world().addRecord(QStringLiteral("1"), 0);
        cubit().toggleSelectionMode();
        // With nothing selected, the bulk move changes no record and stays in selection mode.
        TestTasks::waitFor(cubit().assignSelectedItemsToFolder(QStringLiteral("f-1")));
        QVERIFY(cubit().state().isSelectionMode);
        QCOMPARE(world().stored(QStringLiteral("1"))->folderId, std::nullopt);
    }

    // --- engine operations

    void deleteGoesThroughTheEngineThenReloadsVisibly() {
        world().addRecord(QStringLiteral("1"), 0);
        world().addRecord(QStringLiteral("2"), 1);
        TestTasks::waitFor(cubit().loadDownloads(true));
        StateRecorder recorder(cubit());
        // Deletion is handed to the engine, which logs the id. A visible reload follows: the
        // loading flag appears and then clears, leaving only record 2.
        TestTasks::waitFor(cubit().deleteDownload(QStringLiteral("1")));
        QCOMPARE(world().engine->deleted, QStringList({"1"}));
        QVERIFY(anyLoading(recorder.states));
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"2"}));
        QVERIFY(!cubit().state().isLoading);
    }

    void cancelReloadsVisiblyAndResumeSilently() {
        world().addRecord(QStringLiteral("1"), 0, DownloadStatus::downloading);
        StateRecorder recorder(cubit());
        TestTasks::waitFor(cubit().cancelDownload(QStringLiteral("1")));
        QCOMPARE(world().engine->cancelled, QStringList({"1"}));
        QVERIFY(anyLoading(recorder.states));
        // Clearing the recorder separates the states caused by the cancel from those caused by the
        // resume.
        recorder.states.clear();
        TestTasks::waitFor(cubit().resumeDownload(QStringLiteral("1")));
        QCOMPARE(world().engine->resumed, QStringList({"1"}));
        QVERIFY(!anyLoading(recorder.states));
        // Two reads in all: each engine operation reloads once, the cancel visibly and the resume
        // silently.
        QCOMPARE(world().downloads->reads(), 2);
    }

    // --- edited files

    void editedFileTakesItsLength() {
        world().addRecord(QStringLiteral("1"), 0);
        const QString edited = world().env.root() + QStringLiteral("/edited_1.mov");
        QFile file(edited);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The new size is read from the file on disk, so the 2345 bytes written here must become
        // fileSize.
        file.write(QByteArray(2345, 'x'));
        file.close();
        StateRecorder recorder(cubit());
        const qint64 durationBefore = world().stored(QStringLiteral("1"))->duration;
        QVERIFY(TestTasks::waitFor(
            cubit().updateDownloadFile(QStringLiteral("1"), edited, QStringLiteral("MOV"))));
        auto record = world().stored(QStringLiteral("1"));
        QCOMPARE(record->savePath, edited);
        QCOMPARE(record->format, QStringLiteral("MOV"));
        QCOMPARE(record->fileSize, qint64(2345));
        QCOMPARE(record->duration, durationBefore);  // no length read: the old one stays
        // With the length its check read: a 5.9 s trim of a longer clip shows 00:06.
        QVERIFY(TestTasks::waitFor(
            cubit().updateDownloadFile(QStringLiteral("1"), edited, QStringLiteral("MOV"), qint64(5900))));
        record = world().stored(QStringLiteral("1"));
        QCOMPARE(record->duration, qint64(6));
        // Updating the file reloads visibly, and the reloaded list shows the new path.
        QVERIFY(anyLoading(recorder.states));
        QCOMPARE(cubit().state().downloads.at(0).savePath, edited);
    }

    // The record points at the edited file once that is stored; a reload failing after it
    // does not make the update look failed (its caller would then keep the replaced file and
    // treat the new one as nobody's), and the list shows the stored change.
    void editStoredButReloadFailing() {
        world().addRecord(QStringLiteral("1"), 0);
        TestTasks::waitFor(cubit().loadDownloads(true));
        const QString edited = world().env.root() + QStringLiteral("/edited_2.mov");
        QFile file(edited);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(777, 'x'));
        file.close();
        // Makes the reload after the store fail, while the record write itself still succeeds.
        world().downloads->failNextRead();
        const int readsBefore = world().downloads->reads();
        bool stored = false;
        // Catching turns any exception into a test failure with its message, because the update
        // must report success here.
        try {
            stored = TestTasks::waitFor(
                cubit().updateDownloadFile(QStringLiteral("1"), edited, QStringLiteral("MOV"), qint64(3200)));
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
        QVERIFY(stored);
        QCOMPARE(world().downloads->reads(), readsBefore + 1);  // the reload was tried, and failed
        QCOMPARE(world().stored(QStringLiteral("1"))->savePath, edited);
        const DownloadHistoryModel listed = cubit().state().downloads.at(0);
        QCOMPARE(listed.savePath, edited);
        QCOMPARE(listed.format, QStringLiteral("MOV"));
        QCOMPARE(listed.fileSize, qint64(777));
        // 3200 becomes 3, while 5900 became 6 in editedFileTakesItsLength, so the length is
        // rounded to the nearest second, not up and not down.
        QCOMPARE(listed.duration, qint64(3));
        // The failed reload must still leave the loading flag cleared.
        QVERIFY(!cubit().state().isLoading);
    }

    void missingEditedFileKeepsTheOldSize() {
        world().addRecord(QStringLiteral("1"), 0);
        const QString edited = world().env.root() + QStringLiteral("/gone.aac");
        // No file exists at this path, so the size cannot be read: path and format change, but the
        // record's earlier size, 1000, stays.
        TestTasks::waitFor(cubit().updateDownloadFile(QStringLiteral("1"), edited, QStringLiteral("AAC")));
        const auto record = world().stored(QStringLiteral("1"));
        QCOMPARE(record->savePath, edited);
        QCOMPARE(record->format, QStringLiteral("AAC"));
        QCOMPARE(record->fileSize, qint64(1000));
    }

    void editOfAMissingRecordDoesNothing() {
        QSignalSpy spy(&cubit(), &CubitBase::stateChanged);
        // An unknown id makes the update return false, with no emission and no list read.
        QVERIFY(!TestTasks::waitFor(cubit().updateDownloadFile(
            QStringLiteral("404"), QStringLiteral("/x.mp4"), QStringLiteral("MP4"))));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(world().downloads->reads(), 0);
    }
};

// Runs the test slots under a QCoreApplication without a GUI. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(HistoryCubitTest)
#include "tst_cubit.moc"
