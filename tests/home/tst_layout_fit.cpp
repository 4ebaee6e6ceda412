#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "app/home_tab_pages.h"
#include "app/theme/app_theme.h"
#include "app/theme/app_theme_context_x.h"
#include "fake_history_store.h"
#include "fake_home_repository.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/scroll_helpers.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

// Opens every tab at each window width the host can open (half of the common screen widths),
// with the sidebar expanded and compact, in both themes, and fails when anything visible is
// cut off horizontally: a view beyond the edge of what clips it (a scroll area that does not
// scroll sideways, the window), or a one-line text wider than its box without an ellipsis.
// It also fails on a control the pointer can press that Tab cannot reach.
// With KLIPVANE_SCREENSHOT_DIR set, every arrangement is also written there as a PNG.
namespace {

// Whether `area` lets the user reach what lies beyond its sides.
bool scrollsSideways(const QWidget* viewport) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget());
    if (!area || area->viewport() != viewport) {
        return false;
    }
    const bool scrolls = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                         area->property(ScrollHelpers::kSidewaysByWheel).toBool();
    return scrolls && area->horizontalScrollBar()->maximum() > 0;
}

QString describe(const QWidget* w) {
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) {
        text += QLatin1Char('#') + w->objectName();
    }
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        text += QStringLiteral(" \"%1\"").arg(label->text().left(40));
    }
    return text;
}

// Every visible view under `root` that is cut off at its left or right edge.
QStringList clippedViews(QWidget* root) {
    QStringList faults;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0 || w->isWindow() ||
            qobject_cast<FocusRing*>(w)) {
            continue;
        }
        // What the pointer can press (it shows the hand), Tab can reach.
        if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor &&
            w->isEnabled() && !(w->focusPolicy() & Qt::TabFocus)) {
            faults << QStringLiteral("%1 takes clicks but not the keyboard").arg(describe(w));
        }
        // Walk up, keeping the horizontal span that is still on screen.
        int left = 0;
        int right = w->width();
        QWidget* child = w;
        bool cut = false;
        for (QWidget* parent = w->parentWidget(); parent; child = parent, parent = parent->parentWidget()) {
            left += child->x();
            right += child->x();
            if (scrollsSideways(parent)) {
                // Reachable by scrolling: judge from the scroll area on, with its own box.
                left = 0;
                right = parent->width();
                continue;
            }
            if (left < -1 || right > parent->width() + 1) {
                // A view that is only partly off an area which slides or masks on purpose
                // (the sidebar's width animation) is cut as well; no exceptions.
                cut = true;
                faults << QStringLiteral("%1 spans %2..%3 inside %4 of width %5")
                              .arg(describe(w))
                              .arg(left)
                              .arg(right)
                              .arg(describe(parent))
                              .arg(parent->width());
                break;
            }
            if (parent == root) {
                break;
            }
        }
        if (cut) {
            continue;
        }
        // A one-line text must fit its box (or arrive elided).
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (!label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull()) {
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                if (needed > label->contentsRect().width() + 1) {
                    faults << QStringLiteral("%1 needs %2 px, has %3")
                                  .arg(describe(w))
                                  .arg(needed)
                                  .arg(label->contentsRect().width());
                }
            }
        }
    }
    return faults;
}

}  // namespace

class TstLayoutFit : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeHistoryStore> m_store;
    std::unique_ptr<ViewHarness> m_harness;
    HomePage* m_page = nullptr;

    void open(QSize size, bool dark, bool compact) {
        m_env = std::make_unique<TestEnvironment>();
        m_store = std::make_unique<FakeHistoryStore>();
        using S = DownloadStatus;
        m_store->folders = {
            FakeHistoryStore::folder(QStringLiteral("f1"), QStringLiteral("Travel videos from the summer")),
            FakeHistoryStore::folder(QStringLiteral("f2"), QStringLiteral("Music"))};
        m_store->records = {
            FakeHistoryStore::record(QStringLiteral("1700000005000"), S::completed, QStringLiteral("f1")),
            FakeHistoryStore::record(QStringLiteral("1700000004000"), S::downloading),
            FakeHistoryStore::record(QStringLiteral("1700000003000"), S::completed, QStringLiteral("f1"),
                                     QStringLiteral("/tmp/klipvane-test/song.m4a")),
            FakeHistoryStore::record(QStringLiteral("1700000002000"), S::failed)};
        m_store->install();
        FirebaseRemoteConfigService::setInstance(std::make_shared<FakeRemoteConfigService>());
        auto repository = std::make_shared<FakeHomeRepository>();
        sl.reset();
        sl.registerFactory<HomeCubit>([repository] { return makeHomeCubit(repository); });
        m_harness = std::make_unique<ViewHarness>(size);
        ThemeScope::set(m_harness->window.get(), dark ? AppTheme::dark() : AppTheme::light());
        m_page = new HomePage(AppServices::fromProcess(), makeHomeTabPages());
        m_harness->setPage(m_page);
        QTRY_COMPARE(m_page->historyCubit()->state().downloads.size(), 4);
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
        const QStringList faults = clippedViews(m_page);
        if (!faults.isEmpty()) {
            m_faults << name + QStringLiteral(": ") + faults.join(QStringLiteral("\n  "));
        }
    }
    QStringList m_faults;

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }
    void init() { m_faults.clear(); }
    void cleanup() {
        m_harness.reset();
        m_store.reset();
        m_env.reset();
    }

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
