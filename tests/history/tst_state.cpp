/*
 * Checks HistoryState as a value: its empty defaults, equality that takes every field into
 * account, copyWith keeping fields it is not given, and the text toString writes to logs. copyWith
 * takes a designated-initializer struct, and selectedFolderId is given as a function, so a
 * returned nullopt clears the folder while leaving the field out keeps it.
 */
#include <QTest>

#include "features/history/presentation/cubit/history_state.h"

class HistoryStateTest : public QObject {
    Q_OBJECT
private:
    // Every field except isLoading differs from its default, so each copyWith in
    // comparesEveryField changes exactly one field against a non-default value.
    static HistoryState filled() {
        HistoryState state;
        DownloadHistoryModel record;
        record.id = QStringLiteral("1714557600000");
        record.status = DownloadStatus::completed;
        record.progress = 100;
        state.downloads = {record};
        state.folders = {DownloadFolderModel{QStringLiteral("f-1"), QStringLiteral("Trips"),
                                             QDateTime(QDate(2024, 5, 1), QTime(12, 0)), 0}};
        state.selectedFolderId = QStringLiteral("f-1");
        state.isSelectionMode = true;
        state.selectedItemIds = {QStringLiteral("1714557600000")};
        return state;
    }

private Q_SLOTS:
    void startsEmpty() {
        const HistoryState state;
        QVERIFY(state.downloads.isEmpty());
        QVERIFY(state.folders.isEmpty());
        QCOMPARE(state.selectedFolderId, std::nullopt);
        QVERIFY(!state.isLoading);
        QVERIFY(!state.isSelectionMode);
        QVERIFY(state.selectedItemIds.isEmpty());
    }

    void comparesEveryField() {
        const HistoryState base = filled();
        QVERIFY(base == filled());
        QVERIFY(base != base.copyWith({.downloads = QList<DownloadHistoryModel>()}));
        QVERIFY(base != base.copyWith({.folders = QList<DownloadFolderModel>()}));
        // The function form lets a new folder id be given; leaving the field out would keep f-1.
        QVERIFY(base != base.copyWith({.selectedFolderId = [] { return QStringLiteral("f-2"); }}));
        QVERIFY(base != base.copyWith({.isLoading = true}));
        QVERIFY(base != base.copyWith({.isSelectionMode = false}));
        QVERIFY(base != base.copyWith({.selectedItemIds = QStringList()}));
    }

    void copyWithKeepsWhatIsNotGiven() {
        const HistoryState base = filled();
        QCOMPARE(base.copyWith({}), base);
        const HistoryState loading = base.copyWith({.isLoading = true});
        QVERIFY(loading.isLoading);
        // Setting the flag and clearing it again gives back a state equal to the base.
        QCOMPARE(loading.copyWith({.isLoading = false}), base);
    }

    void copyWithCanClearTheFolder() {
        const HistoryState base = filled();
        QCOMPARE(base.copyWith({.selectedFolderId = [] { return std::nullopt; }}).selectedFolderId,
                 std::nullopt);
        QCOMPARE(base.copyWith({.isLoading = true}).selectedFolderId, std::optional(QStringLiteral("f-1")));
    }

    void describesItselfForTheLog() {
        QCOMPARE(filled().toString(),
                 QStringLiteral(
                     "HistoryState(downloads: [1714557600000 completed 100%], folders: [f-1 \"Trips\"], "
                     "selectedFolderId: f-1, isLoading: false, isSelectionMode: true, "
                     "selectedItemIds: [1714557600000])"));
        QCOMPARE(HistoryState().toString(),
                 QStringLiteral(
                     "HistoryState(downloads: [], folders: [], selectedFolderId: null, isLoading: false, "
                     "isSelectionMode: false, selectedItemIds: [])"));
        // loadFailed is left out of the text by default and appears only when it is set to true.
        QCOMPARE(HistoryState().copyWith({.loadFailed = true}).toString(),
                 QStringLiteral(
                     "HistoryState(downloads: [], folders: [], selectedFolderId: null, isLoading: false, "
                     "isSelectionMode: false, selectedItemIds: [], loadFailed: true)"));
    }
};

// Runs the test slots without a GUI; the moc include serves the in-file Q_OBJECT class.
QTEST_GUILESS_MAIN(HistoryStateTest)
#include "tst_state.moc"
