// The real window (the host's MainHostWindow with App started in it) in English, German and
// Arabic, light and dark, at the widths a user gives it: the sidebar, in either reading
// direction, shows all of itself inside its box and the window, nothing of it cut at an edge.
// The home page (also with the download folder's card open), History (with a record whose file
// has gone) and the video editor are drawn for each row, for the eye.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QTest>

#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/watermark_card.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_sidebar.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/locale_controller.h"
#include "main_host_window.h"
#include "main_host_world.h"
#include "platform/paths/app_paths.h"
#include "support/completed_download.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

class MainHostWindowLanguagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MainHostWorld> m_host;
    MainHostWindow* m_window = nullptr;
    HomePage* m_page = nullptr;
    DownloadHistoryModel m_video;
    QString m_shotDir;  // read before the test environment replaces the variables

    void showTab(int tab) {
        TestTasks::waitFor(m_page->requestDesktopNavigation(tab, std::nullopt));
        QTRY_COMPARE(m_page->tab(), tab);
        settleViews(8);
    }

    void save(const QString& name) const {
        if (m_shotDir.isEmpty()) {
            return;
        }
        QDir().mkpath(m_shotDir);
        m_window->grab().toImage().save(m_shotDir +
                                        QStringLiteral("/host-languages-%1-%2.png")
                                            .arg(name, QString::fromLatin1(QTest::currentDataTag())));
    }

    // The visible views of the sidebar whose left or right edge lies outside the box the
    // sidebar is shown in, or outside the window: cut off where the box or the window ends.
    QStringList cutViews(QWidget* area) const {
        const QRect box(area->mapTo(m_window, QPoint(0, 0)), area->size());
        const QRect shown = box.intersected(m_window->rect());
        QStringList cut;
        if (shown != box) {
            cut << QStringLiteral("the box %1..%2 in a window of %3")
                       .arg(box.left())
                       .arg(box.right())
                       .arg(m_window->width());
        }
        for (QWidget* view : area->findChildren<QWidget*>()) {
            // Scroll bars and a scroll area's inner workings come and go with the content.
            if (!view->isVisibleTo(area) || qobject_cast<QAbstractScrollArea*>(view->parentWidget()) ||
                view->width() <= 0) {
                continue;
            }
            const QRect at(view->mapTo(m_window, QPoint(0, 0)), view->size());
            if (at.left() < shown.left() || at.right() > shown.right()) {
                QString name = view->objectName();
                if (name.isEmpty()) {
                    name = QString::fromLatin1(view->metaObject()->className());
                }
                cut << QStringLiteral("%1 at %2..%3 outside %4..%5")
                           .arg(name)
                           .arg(at.left())
                           .arg(at.right())
                           .arg(shown.left())
                           .arg(shown.right());
            }
        }
        return cut;
    }

private Q_SLOTS:
    void initTestCase() {
        m_shotDir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        m_host = MainHostWorld::lightWithClip(QStringLiteral("Host clip"), QStringLiteral("1700000001000"),
                                              m_video);
        QVERIFY2(m_host, "ffmpeg could not make the video");
        // A finished download whose file was removed since: its card carries the missing badge.
        m_host->addRecord(completedDownload(QStringLiteral("1700000002000"), QStringLiteral("Gone clip"),
                                            AppPaths::documentsDir() + QStringLiteral("/Gone clip.mp4")));
        QVERIFY(m_host->start());
        m_window = m_host->window.get();
        m_page = m_host->page;
    }

    void cleanupTestCase() { m_host.reset(); }

    void init() {
        if (m_page->tab() == int(HomeTab::editor)) {
            // The editor asks before it goes; an idle one leaves at once.
            TestTasks::waitFor(m_page->requestDesktopNavigation(int(HomeTab::home), std::nullopt));
            QTRY_COMPARE(m_page->tab(), int(HomeTab::home));
        }
    }

    // The expanded sidebar lies whole inside its box and the window (its download folder card
    // open too, on Home and on History): its flag, arrows and toggle are nowhere cut, in
    // either reading direction.
    void theSidebarIsWholeInsideTheWindow_data() { ViewRows::addWidthThemeLanguageRows(); }
    void theSidebarIsWholeInsideTheWindow() {
        m_host->useRowLook();
        showTab(HomeTab::home);
        QWidget* area = visibleChild<QWidget>(m_page, QStringLiteral("sidebarArea"));
        QVERIFY(area);
        QWidget* sidebar = visibleChild<QWidget>(area, QStringLiteral("desktopSidebar"));
        QVERIFY(sidebar);
        save(QStringLiteral("home"));
        const QStringList cut = cutViews(area);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // The download folder's card open: its path (one long word) wraps inside the card.
        auto* storage = qobject_cast<DesktopSidebar*>(sidebar);
        QVERIFY(storage);
        if (!storage->isStorageExpanded()) {
            UiTestKit::click(visibleChild<QWidget>(area, QStringLiteral("sidebarStorageCard")),
                             QPoint(40, 20));
        }
        QWidget* path = nullptr;
        QTRY_VERIFY((path = visibleChild<QWidget>(area, QStringLiteral("sidebarStoragePath"))) &&
                    path->height() >= path->heightForWidth(path->width()));
        settleViews(6);
        save(QStringLiteral("folder"));
        const QStringList cutWithPath = cutViews(area);
        QVERIFY2(cutWithPath.isEmpty(), qPrintable(cutWithPath.join(QStringLiteral("; "))));
        showTab(HomeTab::history);
        save(QStringLiteral("history"));
        const QStringList cutInHistory = cutViews(area);
        QVERIFY2(cutInHistory.isEmpty(), qPrintable(cutInHistory.join(QStringLiteral("; "))));
        showTab(HomeTab::home);
    }

    // The video editor in each row's look, its watermark's controls in view, for the eye.
    void theEditorIsDrawn_data() { ViewRows::addWidthThemeLanguageRows(); }
    void theEditorIsDrawn() {
        m_host->useRowLook();
        m_page->openDesktopEditor(m_video);
        VideoEditorPage* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = visibleChild<VideoEditorPage>(m_page)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(editor->isVideoInitialized(), 20000);
        editor->watermarkTextController()->setText(QStringLiteral("Klipvane"));
        settleViews(6);
        auto* card = editor->findChild<WatermarkCard*>();
        QVERIFY(card);
        auto* options = visibleChild<QScrollArea>(editor, QStringLiteral("videoEditorOptions"));
        QVERIFY(options);
        options->ensureWidgetVisible(card->positionList(), 0, 60);
        settleViews(6);
        save(QStringLiteral("editor"));
        QVERIFY(card->positionList()->count() > 0);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    MainHostWindowLanguagesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_host_window_languages.moc"
