/*
 * Qt Test suite that builds a fresh HomePageWorld for each case, drives the HomePage through its
 * home, history, folder, editor and gallery tools views, and grabs window images through the
 * ViewHarness. m_world owns the store, harness and page, and the raw pointers only borrow from it.
 * cleanup() drops the world after every test function and data row, so no widget state carries
 * over. The checks sample single pixels against the AppSurfaces of the chosen theme, or compare
 * widget rectangles mapped into window or panel coordinates.
 */
#include <QDir>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>

#include "app/home_tab_pages.h"
#include "features/gallery/presentation/pages/gallery_tools_page.h"
#include "features/gallery/presentation/widgets/gallery_tool_card.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/home_content.h"
#include "features/home/presentation/widgets/home_gallery_tools_section.h"
#include "home_page_world.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

// Draws the home screen offscreen in both themes, wide and narrow, and in its history
// states, and checks the surfaces. With KLIPVANE_SCREENSHOT_DIR set, the pictures are also
// written there as PNG files to look at.
class TstHomeRender : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    // These pointers borrow from m_world and dangle once it is reset or replaced. open() sets all
    // three, while historyAllSelected sets only m_harness and m_page, so m_store must not be read
    // there.
    FakeHistoryStore* m_store = nullptr;
    ViewHarness* m_harness = nullptr;
    HomePage* m_page = nullptr;

    // Replaces any earlier world, destroying its widgets, with one of the given size and theme,
    // filled with sample folders (one named "Travel") and sample records. It then refreshes the
    // borrowed pointers, so it must run before shot() or any page access.
    void open(QSize size, bool dark) {
        m_world =
            std::make_unique<HomePageWorld>(size, HomePageWorld::sampleFolders(QStringLiteral("Travel")),
                                            HomePageWorld::sampleRecords(), dark);
        m_store = m_world->store.get();
        m_harness = m_world->harness.get();
        m_page = m_world->page;
    }

    // Needs m_harness to be set, by open() or by hand.
    QImage shot(const QString& name) { return m_harness->shot(name); }

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }
    // Runs after each row too, so every row starts from an empty world.
    void cleanup() { m_world.reset(); }

    // The rows expect 1440 px to give the wide layout and 1100 px the narrow one, so the layout
    // switch must lie between those widths.
    void homeTab_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide-light") << QSize(1440, 900) << false << true;
        QTest::newRow("wide-dark") << QSize(1440, 900) << true << true;
        QTest::newRow("narrow-light") << QSize(1100, 820) << false << false;
        QTest::newRow("narrow-dark") << QSize(1100, 820) << true << false;
    }
    void homeTab() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, wide);
        open(size, dark);
        m_page->urlController()->setText(QStringLiteral("https://www.tiktok.com/@klipvane/video/7301"));
        auto* content = m_page->tabContent()->findChild<HomeContent*>();
        QVERIFY(content);
        QCOMPARE(content->isWide(), wide);
        const QImage image =
            shot(QStringLiteral("home-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
        const AppSurfaces surfaces = dark ? AppSurfaces::dark() : AppSurfaces::light();
        // The pixel at (4, 4) lies outside the content panel and must show the window background.
        // A point 12 px in from the panel's left edge, at half its height, must show the card
        // surface.
        QCOMPARE(image.pixelColor(4, 4), surfaces.background);
        const QWidget* panel = m_page->contentPanel();
        const QPoint inside = panel->mapTo(m_harness->window.get(), QPoint(12, panel->height() / 2));
        QCOMPARE(image.pixelColor(inside), surfaces.card);
    }

    // Screenshots only. The one check is that selecting an item brings up the selection bar.
    void historyStates() {
        open(QSize(1440, 900), false);
        m_page->openHistoryTab();
        shot(QStringLiteral("history.png"));
        m_page->historyCubit()->toggleSelectionMode();
        m_page->historyCubit()->toggleItemSelection(QStringLiteral("1700000005000"));
        QVERIFY(m_page->selectionBar());
        shot(QStringLiteral("history-selecting.png"));
        // The confirmation stays up while shot() grabs it. The top route is then closed so the
        // next sheet does not stack on it.
        spawn(m_page->showBulkDeleteConfirmation());
        shot(QStringLiteral("history-bulk-delete.png"));
        m_harness->host->close(m_harness->host->topRoute());
        spawn(m_page->showBulkMoveToFolderSheet());
        shot(QStringLiteral("history-move-sheet.png"));
        m_harness->host->close(m_harness->host->topRoute());
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::folderList));
        shot(QStringLiteral("folder-list.png"));
        m_page->openHistoryTab();
        m_page->historyCubit()->toggleSelectionMode();
        m_page->openDesktopEditor(m_store->records.at(2));
        shot(QStringLiteral("editor-audio.png"));
    }

    // All selected from the header: every completed card is drawn in the selected fill of the
    // theme, the others in the card surface, in each language, width and theme.
    void historyAllSelected_data() { ViewRows::addLanguageWidthThemeRows(); }
    void historyAllSelected() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Builds the world in the row's language. The guard below puts the locale back to English
        // even when a QVERIFY returns early.
        m_world = HomePageWorld::sampleIn(language, QSize(width, 800), dark, false);
        const auto restore =
            qScopeGuard([] { LocaleController::instance().setLocale(QStringLiteral("en")); });
        m_harness = m_world->harness.get();
        m_page = m_world->page;
        m_page->openHistoryTab();
        settleViews();
        // The order matters: the first button enters selection mode and the second selects all.
        // settleViews() after each click lets the header relayout before the next lookup.
        for (const char* name : {"headerSelect", "headerSelectAll"}) {
            auto* button = m_page->header()->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            settleViews();
        }
        // The sample data is expected to give exactly two selectable items.
        QCOMPARE(m_page->historyCubit()->state().selectedItemIds.size(), 2);
        const QImage image =
            shot(QStringLiteral("history-all-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
        const AppSurfaces surfaces = dark ? AppSurfaces::dark() : AppSurfaces::light();
        // In dark mode the selected fill is the card colour moved 30% toward indigo. In light mode
        // it is the fixed indigo200 colour.
        const QColor selected = dark ? lerpColor(surfaces.card, QColor::fromRgba(AppPalette::indigo), 0.3)
                                     : QColor::fromRgba(AppPalette::indigo200);
        int cards = 0;
        for (auto* card : m_page->tabContent()->findChildren<HistoryItem*>()) {
            auto* frame = card->findChild<NeoContainer*>(QStringLiteral("historyCardFrame"));
            // Hidden cards or frames are skipped, so only what the image can show is counted and
            // sampled.
            if (!card->isVisible() || !frame || !frame->isVisible()) {
                continue;
            }
            ++cards;
            // Inside the face, in its top padding.
            const QPoint at = frame->mapTo(m_harness->window.get(), QPoint(frame->width() / 2, 6));
            const bool completed = card->params().download.status == DownloadStatus::completed;
            QCOMPARE(image.pixelColor(at), completed ? selected : surfaces.card);
        }
        // Four visible cards: the two completed ones selected and two others in the card colour.
        QCOMPARE(cards, 4);
    }

    // The home and history tabs at the narrow window widths: the content panel stays inside
    // the window.
    void threeWidths_data() { ViewRows::addWidthThemeRows(); }
    void threeWidths() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        open(QSize(width, 800), dark);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QRect window(QPoint(0, 0), m_harness->window->size());
        // Maps the panel's origin into window coordinates and requires the whole panel rectangle
        // to fit inside the window.
        const auto panelInside = [&] {
            const QWidget* panel = m_page->contentPanel();
            return window.contains(QRect(panel->mapTo(m_harness->window.get(), QPoint(0, 0)), panel->size()));
        };
        shot(QStringLiteral("home-%1.png").arg(tag));
        QVERIFY(panelInside());
        // The gallery tools section scrolled into view, then the tab of all tools: every card
        // lies inside the content panel.
        auto* tools = m_page->tabContent()->findChild<HomeGalleryToolsSection*>();
        QVERIFY(tools);
        // Walks up the parents to the nearest QScrollArea and scrolls the section fully into view
        // with zero margins. Only the first scroll area found is used.
        for (QWidget* up = tools->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(tools, 0, 0);
                break;
            }
        }
        shot(QStringLiteral("home-tools-%1.png").arg(tag));
        // Checks only horizontal fit. QRect::right() is left + width - 1, so in an 800 px panel a
        // 200 px card at x 600 ends at 799 and passes, but at x 601 it ends at 800 and fails. An
        // empty list fails too, so a section with no cards cannot pass.
        const auto cardsInside = [&](const QList<GalleryToolCard*>& cards) {
            const QWidget* panel = m_page->contentPanel();
            for (const GalleryToolCard* card : cards) {
                const QRect box(card->mapTo(panel, QPoint(0, 0)), card->size());
                if (box.left() < 0 || box.right() >= panel->width()) {
                    return false;
                }
            }
            return !cards.isEmpty();
        };
        QVERIFY(cardsInside(tools->cards()));
        // Choosing the all-tools entry switches the page to the gallery tools tab. The next check
        // confirms that before its cards are measured.
        TestTasks::waitFor(m_page->handleGalleryToolSelected(GalleryEditorTool::all));
        QCOMPARE(m_page->tab(), HomeTab::galleryTools);
        auto* page = m_page->tabContent()->findChild<GalleryToolsPage*>();
        QVERIFY(page);
        shot(QStringLiteral("gallery-tools-%1.png").arg(tag));
        QVERIFY(cardsInside(page->cards()));
        m_page->openHistoryTab();
        shot(QStringLiteral("history-%1.png").arg(tag));
        QVERIFY(panelInside());
    }

    // Dark theme with the sidebar collapsed, then the all-tools tab. Apart from the tab check, it
    // only records a screenshot.
    void collapsedAndDarkTools() {
        open(QSize(1440, 900), true);
        m_page->setMacosSidebarCollapsed(true);
        TestTasks::waitFor(m_page->handleGalleryToolSelected(GalleryEditorTool::all));
        QCOMPARE(m_page->tab(), HomeTab::galleryTools);
        shot(QStringLiteral("gallery-tools-collapsed-dark.png"));
    }
};

// Expands to a main() that creates the application object and runs every private slot above as a
// test.
QTEST_MAIN(TstHomeRender)
#include "tst_home_render.moc"
