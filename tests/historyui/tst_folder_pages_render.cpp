/*
 * Renders the folder list and folder downloads pages from a HistoryWorld of folders and records
 * read through a HistoryCubit, then samples pixels of the offscreen shot. Each test seeds the
 * world, assigns records to folders through the cubit and waits for each task. show() puts the
 * page in the harness and waits for the cubit to load downloads before any shot is taken. The
 * swipe tests press, drag and release a tile's card with synthetic mouse events, read its swipe
 * offset and check the colour the moved card uncovers. Window, cubit and world are rebuilt for
 * every test and torn down in reverse order.
 */
#include <QDir>
#include <QTest>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/folder_downloads_page.h"
#include "features/history/presentation/pages/history_folder_list_page.h"
#include "features/history/presentation/widgets/history_folder_tile.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "support/history_views.h"
#include "support/history_world.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

// Draws the folder pages offscreen and checks a few of their colours. With
// KLIPVANE_SCREENSHOT_DIR set, the pictures are also written there as PNG files to look at.
class FolderPagesRenderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        // Fake media is switched on once for the whole run and reset in cleanupTestCase.
        HistoryViews::useFakeMedia();
    }
    void cleanupTestCase() { HistoryViews::resetMedia(); }
    void init() {
        m_world = std::make_unique<HistoryWorld>();
        m_cubit = std::make_unique<HistoryCubit>();
        // The window is built around the cubit's raw pointer, which is why cleanup resets the
        // window before the cubit.
        m_window = HistoryViews::shownWith(m_cubit.get(), QSize(1100, 720));
    }
    void cleanup() {
        m_window.reset();
        m_cubit.reset();
        m_world.reset();
    }

    void folderListWithoutFolders() {
        m_world->addRecord(QStringLiteral("1"), 1);
        show(new HistoryFolderListPage(false, {}));
        // A record exists but no folder, so the empty list is drawn and only the presence of a
        // picture is checked.
        const QImage image = shot(QStringLiteral("folder_list_empty.png"));
        QVERIFY(!image.isNull());
    }

    void folderListWithFolders() {
        const QStringList names = {
            QStringLiteral("Travel"), QStringLiteral("Music videos"),
            QStringLiteral("A folder whose name is far too long to fit on two lines of one tile"),
            QStringLiteral("Empty")};
        QList<DownloadFolderModel> folders;
        for (const QString& name : names) {
            folders.append(m_world->addFolder(name));
        }
        // Records 1 to 5 go into the first folder and record 6 into the second, leaving the
        // long-named folder and "Empty" with none; each assignment is awaited before the next.
        for (int i = 0; i < 6; ++i) {
            m_world->addRecord(QString::number(i + 1), i);
            TestTasks::waitFor(
                m_cubit->assignItemToFolder(QString::number(i + 1), folders[i < 5 ? 0 : 1].id));
        }
        auto* page = new HistoryFolderListPage(false, {});
        show(page);
        QImage image = shot(QStringLiteral("folder_list.png"));
        HistoryFolderTile* tile = page->tile(folders[0].id);
        // The middle of the tile, 30 pixels down, mapped to window coordinates; the next line
        // scales it by the device pixel ratio because the shot is in physical pixels, so a ratio
        // of 2 turns (x, 30) into (2x, 60).
        const QPoint face = tile->mapTo(m_window->window.get(), QPoint(tile->width() / 2, 30));
        QCOMPARE(image.pixelColor(face * image.devicePixelRatio()), QColor::fromRgba(AppPalette::indigo200));

        // Mid-swipe: the card follows the mouse and uncovers the red box at the trailing side.
        const QPoint start(tile->width() - 30, 100);
        UiTestKit::press(tile->card(), start);
        // Three moves of 40 pixels to the left, starting 30 pixels inside the right edge, give the
        // expected offset of -120.
        for (int step = 1; step <= 3; ++step) {
            UiTestKit::moveTo(tile->card(), tile->card()->mapFrom(tile, start - QPoint(step * 40, 0)));
        }
        QCOMPARE(tile->swipeOffset(), -120.0);
        image = shot(QStringLiteral("folder_list_swipe.png"));
        // 70 pixels from the right edge lies inside the 120-pixel band the card has uncovered, so
        // coral shows there instead of the card.
        const QPoint uncovered = tile->mapTo(m_window->window.get(), QPoint(tile->width() - 70, 30));
        QCOMPARE(image.pixelColor(uncovered * image.devicePixelRatio()), QColor::fromRgba(AppPalette::coral));
        UiTestKit::release(tile->card(), tile->card()->mapFrom(tile, start - QPoint(120, 0)));
        // After release the card returns to rest over time, hence the polled compare.
        QTRY_COMPARE(tile->swipeOffset(), 0.0);
    }

    void rightToLeftSwipe() {
        // Mirrors the layout, so tiles run from the right and the swipe goes the other way.
        m_window->window->setLayoutDirection(Qt::RightToLeft);
        const DownloadFolderModel first = m_world->addFolder(QStringLiteral("Travel"));
        m_world->addFolder(QStringLiteral("Music"));
        auto* page = new HistoryFolderListPage(false, {});
        show(page);
        HistoryFolderTile* tile = page->tile(first.id);
        // The first tile heads the row at the right.
        QVERIFY(tile->x() > page->tile(m_cubit->state().folders.at(1).id)->x());
        const QPoint start(30, 100);
        UiTestKit::press(tile->card(), start);
        for (int step = 1; step <= 3; ++step) {
            // Dragging right by 3 × 40 gives +120 here and uncovers the left side, where x = 70 is
            // sampled.
            UiTestKit::moveTo(tile->card(), tile->card()->mapFrom(tile, start + QPoint(step * 40, 0)));
        }
        QCOMPARE(tile->swipeOffset(), 120.0);
        const QImage image = shot(QStringLiteral("folder_list_swipe_rtl.png"));
        const QPoint uncovered = tile->mapTo(m_window->window.get(), QPoint(70, 30));
        QCOMPARE(image.pixelColor(uncovered * image.devicePixelRatio()), QColor::fromRgba(AppPalette::coral));
        UiTestKit::release(tile->card(), tile->card()->mapFrom(tile, start + QPoint(120, 0)));
        QTRY_COMPARE(tile->swipeOffset(), 0.0);
    }

    void folderDownloads() {
        const DownloadFolderModel folder = m_world->addFolder(QStringLiteral("Travel"));
        const DownloadStatus statuses[] = {DownloadStatus::completed, DownloadStatus::failed,
                                           DownloadStatus::downloading, DownloadStatus::completed,
                                           DownloadStatus::canceled};
        for (int i = 0; i < 5; ++i) {
            m_world->addRecord(QString::number(i + 1), i, statuses[i]);
            TestTasks::waitFor(m_cubit->assignItemToFolder(QString::number(i + 1), folder.id));
        }
        auto* page = new FolderDownloadsPage(folder, false, {});
        show(page);
        // One card per record whatever its status, so the five statuses give five cards.
        QCOMPARE(page->recordsView()->cards().size(), 5);
        QVERIFY(!shot(QStringLiteral("folder_downloads.png")).isNull());
    }

private:
    void show(QWidget* page) {
        m_window->host->setPage(page);
        page->show();
        // Loading after the page is in place, and waiting for the task, lets the next shot see the
        // seeded records.
        TestTasks::waitFor(m_cubit->loadDownloads());
    }
    QImage shot(const QString& name) { return m_window->shot(name); }

    std::unique_ptr<HistoryWorld> m_world;
    std::unique_ptr<HistoryCubit> m_cubit;
    std::unique_ptr<ViewHarness> m_window;
};

QTEST_MAIN(FolderPagesRenderTest)
#include "tst_folder_pages_render.moc"
