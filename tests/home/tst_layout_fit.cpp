#include <QDir>
#include <QTest>

#include "app/home_tab_pages.h"
#include "app/theme/app_theme.h"
#include "app/theme/app_theme_context_x.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "home_page_world.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "support/fake_remote_config_service.h"
#include "support/layout_faults.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

// Opens every tab at each window width the host can open (half of the common screen widths),
// with the sidebar expanded and compact, in both themes, and fails when anything visible is
// cut off horizontally: a view beyond the edge of what clips it (a scroll area that does not
// scroll sideways, the window), or a one-line text wider than its box without an ellipsis.
// It also fails on a control the pointer can press that Tab cannot reach.
// With KLIPVANE_SCREENSHOT_DIR set, every arrangement is also written there as a PNG.

class TstLayoutFit : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    FakeHistoryStore* m_store = nullptr;
    ViewHarness* m_harness = nullptr;
    HomePage* m_page = nullptr;

    void open(QSize size, bool dark, bool compact) {
        m_world = std::make_unique<HomePageWorld>(
            size, HomePageWorld::sampleFolders(QStringLiteral("Travel videos from the summer")),
            HomePageWorld::sampleRecords(), dark);
        m_store = m_world->store.get();
        m_harness = m_world->harness.get();
        m_page = m_world->page;
        m_page->setMacosSidebarCollapsed(compact);
        settle();
        QTRY_COMPARE(m_page->isSidebarCompact(), compact);
    }

    void settle() {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
        }
    }

    void check(const QString& name) {
        settle();
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            m_harness->window->grab().save(
                dir +
                QStringLiteral("/fit-%1-%2.png").arg(name, QString::fromLatin1(QTest::currentDataTag())));
        }
        const QStringList faults = LayoutFaults::find(m_page);
        if (!faults.isEmpty()) {
            m_faults << name + QStringLiteral(": ") + faults.join(QStringLiteral("\n  "));
        }
    }
    QStringList m_faults;

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }
    void init() { m_faults.clear(); }
    void cleanup() { m_world.reset(); }

    void everyTabFits_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("compact");
        // Half of a 1280, 1366, 1440, 1600, 1920 and 2560 wide screen.
        for (int width : {640, 683, 720, 800, 960, 1280}) {
            for (bool compact : {false, true}) {
                for (bool dark : {false, true}) {
                    QTest::addRow("%d-%s-%s", width, compact ? "compact" : "expanded",
                                  dark ? "dark" : "light")
                        << width << dark << compact;
                }
            }
        }
    }
    void everyTabFits() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, compact);
        open(QSize(width, 800), dark, compact);
        check(QStringLiteral("home"));

        m_page->openHistoryTab();
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        check(QStringLiteral("history"));

        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::folderList));
        check(QStringLiteral("folders"));

        TestTasks::waitFor(
            m_page->requestDesktopNavigation(HomeTab::folderDownloads, m_store->folders.at(0)));
        QCOMPARE(m_page->tab(), int(HomeTab::folderDownloads));
        check(QStringLiteral("folder"));

        TestTasks::waitFor(m_page->handleGalleryToolSelected(GalleryEditorTool::all));
        QCOMPARE(m_page->tab(), int(HomeTab::galleryTools));
        check(QStringLiteral("tools"));
        if (!m_faults.isEmpty()) {
            QFAIL(qPrintable(m_faults.join(QStringLiteral("\n"))));
        }
    }
};

QTEST_MAIN(TstLayoutFit)
#include "tst_layout_fit.moc"
