// The one confirmation before a folder goes, as the history page's folder options and the folder
// list's swipe open it.
#include <QLabel>
#include <QTest>
#include <algorithm>

#include "app/theme/app_palette.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/history_folder_list_page.h"
#include "features/history/presentation/pages/history_page.h"
#include "features/history/presentation/widgets/history_delete_folder_dialog.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "support/history_views.h"
#include "support/history_world.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

using namespace UiTestKit;

class DeleteFolderDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fake media is installed once for the whole run and undone in cleanupTestCase.
    void initTestCase() {
        UiTestKit::init();
        HistoryViews::useFakeMedia();
    }
    void cleanupTestCase() { HistoryViews::resetMedia(); }
    // Each test function gets a fresh world, cubit and shown 1000 × 800 window; cleanup drops them
    // in the reverse order, window first.
    void init() {
        m_world = std::make_unique<HistoryWorld>();
        m_cubit = std::make_unique<HistoryCubit>();
        m_window = HistoryViews::shownWith(m_cubit.get(), QSize(1000, 800));
    }
    void cleanup() {
        m_window.reset();
        m_cubit.reset();
        m_world.reset();
    }

    // Both pages ask alike: the title, the message with the folder's name, then Cancel in grey
    // and Delete in red.
    void bothPagesAskAlike_data() {
        QTest::addColumn<bool>("folderList");
        QTest::newRow("history page") << false;
        QTest::newRow("folder list") << true;
    }
    // Either page is set on the host and shown, the cubit's load is awaited, and then
    // confirmDeleteFolder opens the dialog for Music.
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
        // Polled, since the dialog route may appear only after events run.
        QTRY_VERIFY(dialog());
        QStringList texts;
        // Texts are gathered from every label in the dialog, so the checks do not depend on which
        // label holds which line.
        for (QLabel* label : dialog()->content()->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        QVERIFY(texts.contains(QStringLiteral("Delete Folder?")));
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(),
                            [](const QString& text) { return text.contains(QStringLiteral("Music")); }));
        // The button order is taken as findChildren returns it: Cancel first, then Delete.
        const QList<AppButton*> buttons = dialog()->content()->findChildren<AppButton*>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->label(), QStringLiteral("Cancel"));
        QCOMPARE(buttons[0]->foreground(), QColor::fromRgba(AppPalette::grey500));
        QCOMPARE(buttons[1]->label(), QStringLiteral("Delete"));
        QCOMPARE(buttons[1]->foreground(), QColor::fromRgba(AppPalette::red));
        // Cancelling closes the dialog and leaves the one stored folder in place.
        click(buttons[0]);
        QTRY_VERIFY(!dialog());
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
        // The dialog's answer comes back through the task, awaited only after the dialog has been
        // dismissed.
        auto task = showHistoryDeleteFolderDialog(m_window->page, QStringLiteral("Music"));
        QTRY_VERIFY(dialog());
        // A click outside is modelled by the host closing the top route, which must answer no like
        // Cancel.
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
    void render_data() { ViewRows::addWidthThemeRows(); }
    // Rows from ViewRows give a width and a dark flag; the theme is set before resizing and
    // opening the dialog.
    void render() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_window->useTheme(dark);
        m_window->window->resize(width, 640);
        auto task = showHistoryDeleteFolderDialog(m_window->page, QStringLiteral("Holiday clips"));
        QTRY_VERIFY(dialog());
        // The image is named by width and theme and must be exactly as wide as the window.
        const QImage image = m_window->shot(
            QStringLiteral("delete_folder_dialog-%1-%2.png").arg(width).arg(ViewRows::themeName(dark)));
        QCOMPARE(image.width(), width);
        // The card and both actions stay inside the window.
        QWidget* card = dialog()->content();
        // The card's origin is mapped into window coordinates so its rectangle can be compared
        // with the window's own.
        const QRect inWindow(card->mapTo(m_window->window.get(), QPoint(0, 0)), card->size());
        QVERIFY(m_window->window->rect().contains(inWindow));
        QVERIFY(button(QStringLiteral("Delete"))->isVisible());
        // Cancelling ends the awaited task with false before cleanup tears the window down.
        click(button(QStringLiteral("Cancel")));
        QCOMPARE(TestTasks::waitFor(std::move(task)), false);
    }

private:
    // Null unless there is a top route that the host reports as shown, so QTRY_VERIFY(!dialog())
    // waits until the dialog is gone.
    OverlayRoute* dialog() const {
        OverlayRoute* route = m_window->host->topRoute();
        return route && m_window->host->isShown(route) ? route : nullptr;
    }
    // First button in the shown dialog whose label matches, or null when none does; it calls
    // dialog() again and needs a dialog to be shown.
    AppButton* button(const QString& label) const {
        for (AppButton* b : dialog()->content()->findChildren<AppButton*>()) {
            if (b->label() == label) {
                return b;
            }
        }
        return nullptr;
    }

    // Owned per test function and reset in cleanup; the window is declared last, so it is also
    // destroyed first.
    std::unique_ptr<HistoryWorld> m_world;
    std::unique_ptr<HistoryCubit> m_cubit;
    std::unique_ptr<ViewHarness> m_window;
};

QTEST_MAIN(DeleteFolderDialogTest)
#include "tst_delete_folder_dialog.moc"
