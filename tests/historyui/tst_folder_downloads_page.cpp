/*
 * Checks the page that lists the download records of one folder, built on the shared test world
 * and a cubit, loaded through the cubit and read through its records view. Records are inserted
 * into the world's database with a chosen folder and status before the page loads. The tests then
 * check filtering and order, masonry columns by window width, the empty state, updates from the
 * cubit while the page is shown, selection flags and the editor callback handed to the cards.
 */
#include <QTest>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/folder_downloads_page.h"
#include "features/history/presentation/widgets/history_empty_state.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "support/history_views.h"
#include "support/history_world.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

using Kind = HistoryLayoutChoice::Kind;

class FolderDownloadsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        HistoryViews::useFakeMedia();
    }
    void cleanupTestCase() { HistoryViews::resetMedia(); }
    // Each test gets a fresh world with two folders: Trips, whose page is shown, and Music, whose
    // records must stay off it.
    void init() {
        m_world = std::make_unique<HistoryWorld>();
        m_cubit = std::make_unique<HistoryCubit>();
        m_window = HistoryViews::shownWith(m_cubit.get(), QSize(1000, 800));
        m_folder = m_world->addFolder(QStringLiteral("Trips"));
        m_other = m_world->addFolder(QStringLiteral("Music"));
    }
    void cleanup() {
        m_window.reset();
        m_cubit.reset();
        m_world.reset();
    }

    void showsOnlyTheFoldersRecordsNewestFirst() {
        // Records 1, 3 and 5 are in Trips with different statuses; record 2 is in Music and record
        // 4 in no folder.
        addRecord(QStringLiteral("1"), m_folder.id, DownloadStatus::completed);
        addRecord(QStringLiteral("2"), m_other.id, DownloadStatus::completed);
        addRecord(QStringLiteral("3"), m_folder.id, DownloadStatus::failed);
        addRecord(QStringLiteral("4"), std::nullopt, DownloadStatus::completed);
        addRecord(QStringLiteral("5"), m_folder.id, DownloadStatus::downloading);
        FolderDownloadsPage* page = loadedPage();
        // The expected order 5, 3, 1 follows the creation times, which addRecord derives from the
        // ids.
        QCOMPARE(idsOf(page->recordsView()->cards()), QStringList({"5", "3", "1"}));
        QVERIFY(!page->showsEmptyState());
        // The newest card heads the first column.
        const QRect first = page->recordsView()->cardGeometry(QStringLiteral("5"));
        QCOMPARE(first.topLeft(), QPoint(16, 16));
        for (HistoryItem* card : page->recordsView()->cards()) {
            // Every card gets a 50-pixel thumbnail, the size the layout choice carries in
            // masonryColumnsByWidth.
            QCOMPARE(card->params().thumbnailSize, 50);
        }
    }

    // Widths on either side of each threshold: 780 and above give three columns, 526 to 779 two,
    // 525 one; at 1400 the view is held to at most 1180 wide and keeps three.
    void masonryColumnsByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("780") << 780 << 3;
        QTest::newRow("779") << 779 << 2;
        QTest::newRow("526") << 526 << 2;
        QTest::newRow("525") << 525 << 1;
        QTest::newRow("1400, limited to 1180") << 1400 << 3;
    }
    void masonryColumnsByWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        addRecord(QStringLiteral("1"), m_folder.id, DownloadStatus::completed);
        addRecord(QStringLiteral("2"), m_folder.id, DownloadStatus::completed);
        m_window->window->resize(width, 700);
        FolderDownloadsPage* page = loadedPage();
        // The page takes the full window width, so the row's width drives the column choice
        // directly.
        QCOMPARE(page->width(), width);
        QCOMPARE(page->layoutChoice().kind, Kind::Masonry);
        QCOMPARE(page->recordsView()->layoutChoice(), (HistoryLayoutChoice{Kind::Masonry, columns, 50}));
        QVERIFY(page->recordsView()->width() <= 1180);
        const QList<HistoryItem*> cards = page->recordsView()->cards();
        // Cards are newest first, so card 2 is placed before card 1.
        if (columns == 1) {
            // One column is still the masonry grid: 12 pixels between cards.
            const QRect a = page->recordsView()->cardGeometry(QStringLiteral("2"));
            const QRect b = page->recordsView()->cardGeometry(QStringLiteral("1"));
            // QRect::bottom() is the last pixel row, so the next top is bottom + 1 plus the
            // 12-pixel gap.
            QCOMPARE(b.top(), a.bottom() + 1 + 12);
        } else {
            // With two or more columns the two cards sit side by side, one card width plus a
            // 14-pixel gap apart.
            QCOMPARE(cards[1]->x() - cards[0]->x(), cards[0]->width() + 14);
        }
    }

    void emptyFolderShowsTheHistoryTexts() {
        // The only record is in Music, so this page is empty although the database is not.
        addRecord(QStringLiteral("1"), m_other.id, DownloadStatus::completed);
        FolderDownloadsPage* page = loadedPage();
        QVERIFY(page->showsEmptyState());
        auto* empty = page->findChild<HistoryEmptyState*>();
        QCOMPARE(empty->title(), QStringLiteral("No downloads yet"));
        QCOMPARE(empty->subtitle(), QStringLiteral("Your download history will appear here"));
    }

    void movingTheLastRecordOutEmptiesThePage() {
        addRecord(QStringLiteral("1"), m_folder.id, DownloadStatus::completed);
        FolderDownloadsPage* page = loadedPage();
        QCOMPARE(page->recordsView()->cards().size(), 1);
        // Moving the record through the cubit must empty the page that is already shown.
        TestTasks::waitFor(m_cubit->assignItemToFolder(QStringLiteral("1"), m_other.id));
        QVERIFY(page->showsEmptyState());
    }

    void aFullReloadKeepsTheCards() {
        addRecord(QStringLiteral("1"), m_folder.id, DownloadStatus::completed);
        FolderDownloadsPage* page = loadedPage();
        HistoryItem* card = page->recordsView()->card(QStringLiteral("1"));
        // The load is started but not awaited, so the checks run while the cubit reports loading.
        auto load = m_cubit->loadDownloads();
        QVERIFY(m_cubit->state().isLoading);
        QVERIFY(page->recordsView()->isVisible());
        QCOMPARE(page->recordsView()->card(QStringLiteral("1")), card);
        TestTasks::waitFor(std::move(load));
        QCOMPARE(page->recordsView()->card(QStringLiteral("1")), card);  // the same card, its state kept
    }

    void selectionShowsOnTheCards() {
        addRecord(QStringLiteral("1"), m_folder.id, DownloadStatus::completed);
        addRecord(QStringLiteral("2"), m_folder.id, DownloadStatus::completed);
        FolderDownloadsPage* page = loadedPage();
        m_cubit->toggleSelectionMode();
        m_cubit->toggleItemSelection(QStringLiteral("2"));
        m_cubit->toggleItemSelection(QStringLiteral("9"));  // not in this folder: no harm
        const HistoryItem* selected = page->recordsView()->card(QStringLiteral("2"));
        const HistoryItem* other = page->recordsView()->card(QStringLiteral("1"));
        // Selection mode reaches every card, selected or not; only card 2 is marked selected.
        QVERIFY(selected->params().isSelectionMode);
        QVERIFY(selected->params().isSelected);
        QVERIFY(other->params().isSelectionMode);
        QVERIFY(!other->params().isSelected);
    }

    void handsTheEditorCallbackToTheCards() {
        addRecord(QStringLiteral("1"), m_folder.id, DownloadStatus::completed);
        QList<QString> opened;
        FolderDownloadsPage* page =
            loadedPage([&opened](const DownloadHistoryModel& record) { opened.append(record.id); });
        // The callback given to the page must reach the card, and calling it with the card's
        // record must report that record's id.
        const auto& callback = page->recordsView()->card(QStringLiteral("1"))->params().onOpenEditor;
        QVERIFY(callback);
        callback(page->recordsView()->card(QStringLiteral("1"))->params().download);
        QCOMPARE(opened, QList<QString>({QStringLiteral("1")}));
    }

private:
    // Completed records get progress 100 and others 20; the creation time comes from recordTime(id
    // × 1000) and the update time matches it; the insert is awaited so the record is stored before
    // any page loads.
    void addRecord(const QString& id, std::optional<QString> folderId, DownloadStatus status) {
        DownloadHistoryModel record;
        record.id = id;
        record.title = QStringLiteral("Clip ") + id;
        record.url = QStringLiteral("https://media.example/") + id + QStringLiteral(".mp4");
        record.savePath = m_world->env.root() + QStringLiteral("/") + id + QStringLiteral(".mp4");
        record.format = QStringLiteral("720p");
        record.progress = status == DownloadStatus::completed ? 100 : 20;
        record.status = status;
        record.createdAt = recordTime(id.toLongLong() * 1000);
        record.updatedAt = record.createdAt;
        record.folderId = std::move(folderId);
        TestTasks::waitFor(m_world->downloads->insert(record));
    }
    // The page is set on the host and shown before the load is awaited, then pending events run so
    // the view reflects the loaded state before the test reads it.
    FolderDownloadsPage* loadedPage(std::function<void(const DownloadHistoryModel&)> onOpenEditor = {}) {
        auto* page = new FolderDownloadsPage(m_folder, false, std::move(onOpenEditor));
        m_window->host->setPage(page);
        page->show();
        TestTasks::waitFor(m_cubit->loadDownloads());
        QCoreApplication::processEvents();
        return page;
    }
    // Record ids of the cards, in the order the view returns them.
    static QStringList idsOf(const QList<HistoryItem*>& cards) {
        QStringList ids;
        for (HistoryItem* card : cards) {
            ids.append(card->params().download.id);
        }
        return ids;
    }

    std::unique_ptr<HistoryWorld> m_world;
    std::unique_ptr<HistoryCubit> m_cubit;
    std::unique_ptr<ViewHarness> m_window;
    DownloadFolderModel m_folder;
    DownloadFolderModel m_other;
};

QTEST_MAIN(FolderDownloadsPageTest)
#include "tst_folder_downloads_page.moc"
