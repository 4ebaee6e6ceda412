/*
 * Checks the folder list page: folder tiles with item counts, the grid's columns and tile size by
 * width, opening a folder by tap, clamped names, and the swipe that asks before a folder is
 * deleted. Each test function builds a fresh world, cubit and window, adds folders and records to
 * the world, then builds the page with loadedPage, which awaits the cubit's load. Swipes drive the
 * card with mouse events mapped from tile points, and the confirmation dialog is found as the
 * host's shown top route. Outcomes are read from the stored folders, the cubit state, toasts and a
 * captured log; the delete dialog's own tests run here too.
 */
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <algorithm>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/history_folder_list_page.h"
#include "features/history/presentation/pages/history_page.h"
#include "features/history/presentation/widgets/history_delete_folder_dialog.h"
#include "features/history/presentation/widgets/history_empty_state.h"
#include "features/history/presentation/widgets/history_folder_tile.h"
#include "features/history/presentation/widgets/history_layout.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/clamped_text.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "infrastructure/shared/views/toast_view.h"
#include "support/history_views.h"
#include "support/history_world.h"
#include "support/log_capture.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

using namespace UiTestKit;

class FolderListPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiTestKit::init(); }
    // The test object lives across test functions, so folders opened by an earlier function are
    // cleared.
    void init() {
        m_world = std::make_unique<HistoryWorld>();
        m_cubit = std::make_unique<HistoryCubit>();
        m_window = HistoryViews::shownWith(m_cubit.get(), QSize(1000, 800));
        m_opened.clear();
    }
    // Reverse of creation: the window goes before the cubit, and the cubit before the world.
    void cleanup() {
        m_window.reset();
        m_cubit.reset();
        m_world.reset();
    }

    void countsEveryStatusAndIgnoresUnknownFolders() {
        const DownloadFolderModel empty = m_world->addFolder(QStringLiteral("Empty"));
        const DownloadFolderModel one = m_world->addFolder(QStringLiteral("One"));
        const DownloadFolderModel five = m_world->addFolder(QStringLiteral("Five"));
        addRecord(QStringLiteral("1"), one.id, DownloadStatus::completed);
        // Five records with five different statuses go to one folder, so each status must be
        // counted.
        const DownloadStatus statuses[] = {DownloadStatus::completed, DownloadStatus::failed,
                                           DownloadStatus::downloading, DownloadStatus::canceled,
                                           DownloadStatus::pending};
        for (int i = 0; i < 5; ++i) {
            addRecord(QString::number(10 + i), five.id, statuses[i]);
        }
        // One record points at an id no folder has and one at no folder; neither may add a count.
        addRecord(QStringLiteral("20"), QStringLiteral("no-such-folder"), DownloadStatus::completed);
        addRecord(QStringLiteral("21"), std::nullopt, DownloadStatus::completed);

        HistoryFolderListPage* page = loadedPage();
        const QHash<QString, int> counts =
            HistoryFolderListPage::itemCounts(m_cubit->state().folders, m_cubit->state().downloads);
        // Three entries, matching the three folders, and none for the unknown id.
        QCOMPARE(counts.size(), 3);
        QVERIFY(!counts.contains(QStringLiteral("no-such-folder")));
        QStringList chips;
        QStringList lines;
        for (HistoryFolderTile* tile : page->tiles()) {
            chips.append(tile->findChild<AppText*>(QStringLiteral("folderTileCount"))->text());
            lines.append(tile->findChild<AppText*>(QStringLiteral("folderTileItems"))->text());
        }
        // Counts are compared by folder name so the test does not depend on tile order.
        QMap<QString, int> byName;
        for (HistoryFolderTile* tile : page->tiles()) {
            byName.insert(tile->folder().name, tile->count());
        }
        QCOMPARE(byName.value(QStringLiteral("Empty")), 0);
        QCOMPARE(byName.value(QStringLiteral("One")), 1);
        QCOMPARE(byName.value(QStringLiteral("Five")), 5);
        // Sorted because tile order is not part of this check; the item line is singular for one,
        // plural for five and No items for zero.
        chips.sort();
        lines.sort();
        QCOMPARE(chips, (QStringList{"0", "1", "5"}));
        QCOMPARE(lines, (QStringList{"1 item", "5 items", "No items"}));
        Q_UNUSED(empty);
    }

    void emptyStateWithRecordsButNoFolders() {
        // A record exists but no folder, so the empty state must show with the grid hidden.
        addRecord(QStringLiteral("1"), std::nullopt, DownloadStatus::completed);
        HistoryFolderListPage* page = loadedPage();
        QVERIFY(page->showsEmptyState());
        QVERIFY(!page->grid()->isVisible());
        auto* empty = page->findChild<HistoryEmptyState*>();
        QCOMPARE(empty->title(), QStringLiteral("No folders created yet"));
    }

    // Each row fits tileWidth = (inner − 16 × (columns − 1)) / columns: (700 − 16) / 2 = 342, (712
    // − 16) / 2 = 348, (713 − 32) / 3 = 227; 712 and 713 bracket the switch from two columns to
    // three.
    void columnsByWidth_data() {
        QTest::addColumn<int>("inner");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tileWidth");
        QTest::newRow("700") << 700 << 2 << 342;
        QTest::newRow("712") << 712 << 2 << 348;
        QTest::newRow("713") << 713 << 3 << 227;
        QTest::newRow("narrow") << 200 << 1 << 200;
    }
    void columnsByWidth() {
        QFETCH(int, inner);
        QFETCH(int, columns);
        QFETCH(int, tileWidth);
        QCOMPARE(HistoryLayout::folderGridColumns(inner), columns);
        QCOMPARE(HistoryLayout::folderTileWidth(inner, columns), tileWidth);
        // Four folders, so with at most three columns a second row exists and tiles[columns] can
        // be read below.
        for (int i = 0; i < 4; ++i) {
            m_world->addFolder(QStringLiteral("F") + QString::number(i));
        }
        m_window->window->resize(inner + 32, 1200);
        HistoryFolderListPage* page = loadedPage();
        // Polled until the resize reaches the grid's viewport, which must be inner + 32 wide.
        QTRY_COMPARE(page->grid()->viewport()->width(), inner + 32);
        QCOMPARE(page->columnCount(), columns);
        const QList<HistoryFolderTile*> tiles = page->tiles();
        // The resting face is tileWidth by 204, and rows are 204 plus a 16 gap apart.
        QCOMPARE(tiles[0]->card()->restingFaceRect().width(), qreal(tileWidth));
        QCOMPARE(tiles[0]->card()->restingFaceRect().height(), 204.0);
        QCOMPARE(tiles[0]->pos(), QPoint(16, 16));
        if (columns > 1) {
            QCOMPARE(tiles[1]->x(), 16 + tileWidth + 16);
        }
        QCOMPARE(tiles[columns]->y(), 16 + 204 + 16);  // the next row
    }

    void tapOpensTheFolder() {
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        HistoryFolderListPage* page = loadedPage();
        // A click on the card must call the open callback once, with that folder.
        click(page->tile(music.id)->card());
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().id, music.id);
    }

    void longNameShowsTwoLinesAndAnEllipsis() {
        const DownloadFolderModel folder = m_world->addFolder(QStringLiteral(
            "A folder name long enough to need three lines at the width of one tile in this grid"));
        // A 400-wide window keeps the tile narrow enough for the name to need more than two lines.
        m_window->window->resize(400, 800);
        HistoryFolderListPage* page = loadedPage();
        auto* name = page->tile(folder.id)->findChild<ClampedText*>(QStringLiteral("folderTileName"));
        QVERIFY(name->isClamped());
        QCOMPARE(name->visibleLines().size(), 2);
        // The last visible line ends with U+2026, the ellipsis character.
        QVERIFY(name->visibleLines().last().endsWith(QChar(0x2026)));
    }

    void swipeDirections_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<double>("share");  // of the tile's width; negative is to the left
        QTest::addColumn<bool>("asks");
        // A share of 0.6 towards the leading side asks and 0.2 does not; towards the trailing side
        // nothing asks, and right to left the directions swap.
        QTest::newRow("left, far") << false << -0.6 << true;
        QTest::newRow("left, short") << false << -0.2 << false;
        QTest::newRow("right") << false << 0.6 << false;
        QTest::newRow("rtl right, far") << true << 0.6 << true;
        QTest::newRow("rtl left") << true << -0.6 << false;
    }
    void swipeDirections() {
        QFETCH(bool, rtl);
        QFETCH(double, share);
        QFETCH(bool, asks);
        // The direction is set on the window before the page is built.
        if (rtl) {
            m_window->window->setLayoutDirection(Qt::RightToLeft);
        }
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        HistoryFolderListPage* page = loadedPage();
        HistoryFolderTile* tile = page->tile(music.id);
        // Signed pixel distance: with a 300-wide tile a share of −0.6 gives −180, and the midway
        // drag goes −90.
        const int distance = int(share * tile->width());
        const QPoint start(tile->width() / 2, 100);
        press(tile->card(), start);
        dragTo(tile, start + QPoint(distance / 2, 0));
        // Midway the card follows the pointer, but only towards the leading edge.
        const bool towardsLeading = (distance < 0) != rtl;
        // (distance < 0) != rtl holds for a negative distance left to right or a positive one
        // right to left; for the −90 midway drag above the offset is −90.
        QCOMPARE(tile->swipeOffset(), towardsLeading ? qreal(distance / 2) : 0.0);
        dragTo(tile, start + QPoint(distance, 0));
        releaseAt(tile, start + QPoint(distance, 0));
        // The tile's waiting flag and the shown dialog must both match the row's expected answer.
        QCOMPARE(tile->isAwaitingConfirmation(), asks);
        QCOMPARE(bool(dialog()), asks);
        if (!asks) {
            // Without a dialog the card returns to rest, polled because it may move back over
            // time.
            QTRY_COMPARE(tile->swipeOffset(), 0.0);
        }
        QVERIFY(m_opened.isEmpty());  // a swipe is no tap
        // No folder is deleted here, whether or not the dialog opened.
        QCOMPARE(m_cubit->state().folders.size(), 1);
    }

    void refusedConfirmationKeepsTheFolder_data() {
        QTest::addColumn<bool>("cancelButton");
        QTest::newRow("cancel") << true;
        QTest::newRow("outside") << false;
    }
    void refusedConfirmationKeepsTheFolder() {
        QFETCH(bool, cancelButton);
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        HistoryFolderListPage* page = loadedPage();
        // swipeAway leaves the tile waiting for an answer with the dialog shown.
        swipeAway(page->tile(music.id));
        QVERIFY(dialog());
        if (cancelButton) {
            click(button(QStringLiteral("Cancel")));
        } else {
            // Closing the top route through the host stands for a click outside.
            m_window->host->close(m_window->host->topRoute());
        }
        // Polled: after the no, the tile leaves its waiting state and returns to rest.
        QTRY_VERIFY(!page->tile(music.id)->isAwaitingConfirmation());
        QTRY_COMPARE(page->tile(music.id)->swipeOffset(), 0.0);
        QCOMPARE(m_world->storedFolders().size(), 1);
        QCOMPARE(m_cubit->state().folders.size(), 1);
        // A refusal shows no toast.
        QVERIFY(m_window->host->toasts().isEmpty());
    }

    void confirmedDeletionRemovesTheTileAndTellsOfIt() {
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        const DownloadFolderModel other = m_world->addFolder(QStringLiteral("Other"));
        // Each folder holds one record, so the deletion's effect on records and on the other tile
        // can be seen.
        addRecord(QStringLiteral("1"), music.id, DownloadStatus::completed);
        addRecord(QStringLiteral("2"), other.id, DownloadStatus::completed);
        HistoryFolderListPage* page = loadedPage();
        swipeAway(page->tile(music.id));
        // Delete answers yes; the tile, the stored folder and the toast follow later, hence the
        // polls.
        click(button(QStringLiteral("Delete")));
        QTRY_VERIFY(!page->tile(music.id));
        QTRY_VERIFY(m_world->storedFolders().size() == 1);
        QTRY_COMPARE(toastMessages(), QStringList({QStringLiteral("Folder \"Music\" deleted")}));
        // The deleted folder's record is kept but no longer has a folder.
        QCOMPARE(m_world->stored(QStringLiteral("1"))->folderId, std::nullopt);
        QTRY_COMPARE(m_cubit->state().downloads.size(), 2);
        // The other folder's count stays at 1.
        QCOMPARE(page->tile(other.id)->count(), 1);
    }

    void failedDeletionShowsNoSuccess() {
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        HistoryFolderListPage* page = loadedPage();
        // The capture starts before the deletion so its log line is caught.
        LogCapture log;
        // Makes the folder store's next write fail, so the deletion's write fails.
        m_world->folders->failNextWrite = true;
        swipeAway(page->tile(music.id));
        click(button(QStringLiteral("Delete")));
        QTRY_VERIFY(log.contains(QStringLiteral("[HistoryFolderList] Failed to delete folder")));
        // The stored folder is shown again, its tile back in place.
        QTRY_COMPARE(m_cubit->state().folders.size(), 1);
        QTRY_VERIFY(page->tile(music.id));
        QCOMPARE(page->tile(music.id)->swipeOffset(), 0.0);
        // A failed deletion shows no toast.
        QVERIFY(toastMessages().isEmpty());
    }

    // Both pages ask alike: the title, the message with the folder's name, then Cancel in grey
    // and Delete in red.
    void bothPagesAskAlike_data() {
        QTest::addColumn<bool>("folderList");
        QTest::newRow("history page") << false;
        QTest::newRow("folder list") << true;
    }
    // Each page is built and loaded the same way, then asked directly, without a swipe, to confirm
    // deleting Music.
    void bothPagesAskAlike() {
        QFETCH(bool, folderList);
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        if (folderList) {
            auto* page = new HistoryFolderListPage(false, {});
            m_window->host->setPage(page);
            page->show();
            TestTasks::waitFor(m_cubit->loadDownloads());
            page->confirmDeleteFolder(music);
        } else {
            auto* page = new HistoryPage(false, {}, {});
            m_window->host->setPage(page);
            page->show();
            TestTasks::waitFor(m_cubit->loadDownloads());
            page->confirmDeleteFolder(music);
        }
        QTRY_VERIFY(dialog());
        QStringList texts;
        for (QLabel* label : dialog()->content()->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        QVERIFY(texts.contains(QStringLiteral("Delete Folder?")));
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(),
                            [](const QString& text) { return text.contains(QStringLiteral("Music")); }));
        // The button order is read as findChildren returns it.
        const QList<AppButton*> buttons = dialog()->content()->findChildren<AppButton*>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->label(), QStringLiteral("Cancel"));
        QCOMPARE(buttons[0]->foreground(), QColor::fromRgba(AppPalette::grey500));
        QCOMPARE(buttons[1]->label(), QStringLiteral("Delete"));
        QCOMPARE(buttons[1]->foreground(), QColor::fromRgba(AppPalette::red));
        click(buttons[0]);
        QTRY_VERIFY(!dialog());
        // Cancel leaves the folder stored.
        QCOMPARE(m_world->storedFolders().size(), 1);
    }

    // Only Delete answers yes; Cancel, a click outside and Escape answer no.
    void onlyDeleteAnswersYes_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("delete") << "Delete" << true;
        QTest::newRow("cancel") << "Cancel" << false;
        QTest::newRow("outside") << "outside" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    void onlyDeleteAnswersYes() {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        // The task carries the dialog's answer; it is awaited only after the dialog is dismissed.
        auto task = showHistoryDeleteFolderDialog(m_window->page, QStringLiteral("Music"));
        QTRY_VERIFY(dialog());
        // outside closes the route through the host, escape sends the key to the card, and any
        // other value is a button label.
        if (how == QStringLiteral("outside")) {
            m_window->host->close(dialog());
        } else if (how == QStringLiteral("escape")) {
            QTest::keyClick(dialog()->content(), Qt::Key_Escape);
        } else {
            click(button(how));
        }
        QCOMPARE(TestTasks::waitFor(std::move(task)), answer);
    }

    // The dialog at the window widths, in both themes, for looking at.
    void deleteDialogRender_data() { ViewRows::addWidthThemeRows(); }
    // Theme first, then width, then the dialog opens on the shown page with a longer folder name.
    void deleteDialogRender() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_window->useTheme(dark);
        m_window->window->resize(width, 640);
        auto task = showHistoryDeleteFolderDialog(m_window->page, QStringLiteral("Holiday clips"));
        QTRY_VERIFY(dialog());
        const QImage image = m_window->shot(
            QStringLiteral("delete_folder_dialog-%1-%2.png").arg(width).arg(ViewRows::themeName(dark)));
        QCOMPARE(image.width(), width);
        // The card and both actions stay inside the window.
        QWidget* card = dialog()->content();
        // The card's rectangle in window coordinates must fit in the window at every row width.
        const QRect inWindow(card->mapTo(m_window->window.get(), QPoint(0, 0)), card->size());
        QVERIFY(m_window->window->rect().contains(inWindow));
        QVERIFY(button(QStringLiteral("Delete"))->isVisible());
        click(button(QStringLiteral("Cancel")));
        // Cancel answers no and ends the task.
        QCOMPARE(TestTasks::waitFor(std::move(task)), false);
    }

private:
    void addRecord(const QString& id, std::optional<QString> folderId, DownloadStatus status) {
        DownloadHistoryModel record;
        record.id = id;
        record.title = QStringLiteral("Clip ") + id;
        record.url = QStringLiteral("https://media.example/") + id + QStringLiteral(".mp4");
        record.savePath = m_world->env.root() + QStringLiteral("/") + id + QStringLiteral(".mp4");
        record.format = QStringLiteral("720p");
        record.status = status;
        // The id itself is passed to recordTime; progress keeps the model's default.
        record.createdAt = recordTime(id.toLongLong());
        record.updatedAt = record.createdAt;
        record.folderId = std::move(folderId);
        TestTasks::waitFor(m_world->downloads->insert(record));
    }
    HistoryFolderListPage* loadedPage() {
        auto* page = new HistoryFolderListPage(
            false, [this](const DownloadFolderModel& folder) { m_opened.append(folder); });
        m_window->host->setPage(page);
        page->show();
        TestTasks::waitFor(m_cubit->loadDownloads());
        QCoreApplication::processEvents();
        return page;
    }
    // Mouse events to the card at points of the tile, wherever the card has moved to.
    static void dragTo(HistoryFolderTile* tile, QPoint atTile) {
        // mapFrom turns the tile point into the card's current coordinates, which shift as the
        // card slides, so the pointer stays at a fixed spot of the tile.
        moveTo(tile->card(), tile->card()->mapFrom(tile, atTile));
    }
    static void releaseAt(HistoryFolderTile* tile, QPoint atTile) {
        release(tile->card(), tile->card()->mapFrom(tile, atTile));
    }
    void swipeAway(HistoryFolderTile* tile) {
        // Starts 40 from the tile's right edge at height 100 and moves towards the leading side:
        // left for left to right, right for right to left.
        const QPoint start(tile->width() - 40, 100);
        const int sign = tile->layoutDirection() == Qt::RightToLeft ? 1 : -1;
        press(tile->card(), start);
        for (int step = 1; step <= 4; ++step) {
            // Four steps of a sixth of the width add up to two thirds, beyond the 0.6 share that
            // asks in swipeDirections; a 300-wide tile moves 50, 100, 150, 200.
            dragTo(tile, start + QPoint(sign * step * tile->width() / 6, 0));
        }
        releaseAt(tile, start + QPoint(sign * 4 * tile->width() / 6, 0));
        QVERIFY(tile->isAwaitingConfirmation());
        QTRY_VERIFY(dialog());
    }
    // Top route only while the host reports it shown; null otherwise.
    OverlayRoute* dialog() const {
        OverlayRoute* route = m_window->host->topRoute();
        return route && m_window->host->isShown(route) ? route : nullptr;
    }
    // Null when no dialog is shown or no button has the label.
    AppButton* button(const QString& label) const {
        if (!dialog()) {
            return nullptr;
        }
        for (AppButton* b : dialog()->content()->findChildren<AppButton*>()) {
            if (b->label() == label) {
                return b;
            }
        }
        return nullptr;
    }
    // Widgets among the toasts that are not a ToastView are skipped by qobject_cast.
    QStringList toastMessages() const {
        QStringList messages;
        for (QWidget* toast : m_window->host->toasts()) {
            if (auto* view = qobject_cast<ToastView*>(toast)) {
                messages.append(view->message());
            }
        }
        return messages;
    }

    std::unique_ptr<HistoryWorld> m_world;
    std::unique_ptr<HistoryCubit> m_cubit;
    std::unique_ptr<ViewHarness> m_window;
    // Folders the page asked to open, in order; cleared in init.
    QList<DownloadFolderModel> m_opened;
};

QTEST_MAIN(FolderListPageTest)
#include "tst_folder_list_page.moc"
