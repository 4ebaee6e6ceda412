/*
 * Renders the home page with a fake history store, fake remote config and a HomeCubit over a fake
 * repository. It then inspects the sidebar in its expanded and compact forms, in light and dark
 * themes, with the language sheet open, and in Arabic right to left. Each test calls open() to
 * build a fresh set of fakes and a 1280 by 860 harness. cleanup() tears them down again, so the
 * next test starts clean. settle() and shot() flush the event queue first, so work posted by the
 * last change is handled before anything is measured or grabbed.
 */
#include <QDir>
#include <QLabel>
#include <QTest>

#include "app/home_tab_pages.h"
#include "fake_history_store.h"
#include "fake_home_repository.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_sidebar.h"
#include "features/home/presentation/widgets/desktop_sidebar_area.h"
#include "features/home/presentation/widgets/language_sheet.h"
#include "features/home/presentation/widgets/sidebar_parts.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"
#include "support/view_harness.h"

namespace {
// Each pass handles events that the previous pass posted, so chains of deferred work a few posts
// deep finish before the caller goes on.
void settle() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
    }
}

// Whether the picture holds coloured pixels (a colour emoji, not a monochrome fallback).
bool hasColour(const QImage& image) {
    // Scans every pixel and stops at the first that is nearly opaque, clearly saturated and not
    // dark. A grey pixel has saturation 0 and never counts, while pure red (255, 0, 0) scores 255
    // on both saturation and value and does. An empty image returns false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.hsvSaturation() > 120 && c.value() > 80) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

// Draws the sidebar offscreen in its two forms, in both themes, with the language sheet and
// right to left, and checks what a picture can tell. With KLIPVANE_SCREENSHOT_DIR set, the
// pictures are also written there as PNG files to look at.
class TstSidebarRender : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeHistoryStore> m_store;
    std::unique_ptr<ViewHarness> m_harness;
    HomePage* m_page = nullptr;

    // Builds everything anew on each call. The fake repository is captured by the factory lambda,
    // so it lives as long as that registration, not just until this function returns. The
    // HomeCubit factory is registered and the theme chosen before HomePage is created.
    void open(bool dark) {
        m_env = std::make_unique<TestEnvironment>();
        m_store = std::make_unique<FakeHistoryStore>();
        m_store->install();
        FirebaseRemoteConfigService::setInstance(std::make_shared<FakeRemoteConfigService>());
        auto repository = std::make_shared<FakeHomeRepository>();
        sl.reset();
        sl.registerFactory<HomeCubit>([repository] { return makeHomeCubit(repository); });
        m_harness = std::make_unique<ViewHarness>(QSize(1280, 860));
        m_harness->useTheme(dark);
        // The page is handed to the harness host, which owns it, so m_page is only a borrowed
        // pointer that goes away with m_harness.
        m_page = new HomePage(AppServices::fromProcess(), makeHomeTabPages());
        m_harness->setPage(m_page);
        settle();
    }

    QImage shot(const QString& name) {
        settle();
        return m_harness->shot(name);
    }

    DesktopSidebar* sidebar() const { return m_page->desktopSidebar(); }

    void openStorageCard() {
        sidebar()->setStorageExpanded(true);
        settle();
    }

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }
    // The harness goes first, taking the page with it, while the store and environment still
    // exist. The locale returns to English because rightToLeft switches it to Arabic.
    void cleanup() {
        m_harness.reset();
        m_store.reset();
        m_env.reset();
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    void forms_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void forms() {
        QFETCH(bool, dark);
        open(dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        openStorageCard();
        shot(QStringLiteral("sidebar-expanded-%1.png").arg(theme));

        // The sidebar stands on the card surface and stays inside its box.
        DesktopSidebar* expanded = sidebar();
        QCOMPARE(expanded->color(), AppThemeContextX::surfaces(expanded).card);
        QVERIFY(expanded->width() <= HomePage::kSidebarExpandedWidth);
        auto* flag = expanded->findChild<FlagText*>();
        QVERIFY(flag);
        QVERIFY2(hasColour(flag->grab().toImage()), "the flag is drawn in colour");
        // Every card fits the column: nothing is pushed out of the box.
        for (const char* name : {"sidebarGeneralCard", "sidebarStorageCard", "sidebarExploreApps"}) {
            QWidget* card = expanded->findChild<QWidget*>(QLatin1String(name));
            QVERIFY(card);
            // Maps the card's origin into sidebar coordinates. QRect::right() is x + width - 1, so
            // a card at x 12 that is 200 wide ends at 211 and passes only when the sidebar is at
            // least 212 wide.
            const QRect inSidebar(card->mapTo(expanded, QPoint(0, 0)), card->size());
            QVERIFY2(inSidebar.right() < expanded->width(), name);
        }

        // Collapsing goes through the page, not the sidebar, and the sidebar must then report
        // itself compact.
        m_page->setMacosSidebarCollapsed(true);
        settle();
        QVERIFY(sidebar()->isCompact());
        shot(QStringLiteral("sidebar-compact-%1.png").arg(theme));
        // The compact buttons are centred in the box.
        QWidget* home = sidebar()->findChild<QWidget*>(QStringLiteral("sidebarHome"));
        // The button centre is measured in the sidebar area's coordinates and may be up to 3
        // pixels off the target either way. Were the collapsed width 72, the target would be 34,
        // and anything from 31 to 37 would pass.
        const int centre = home->mapTo(m_page->sidebarArea(), home->rect().center()).x();
        QVERIFY(qAbs(centre - (HomePage::kSidebarCollapsedWidth - 4) / 2) <= 3);
    }

    void languageSheet_data() { forms_data(); }

    void languageSheet() {
        QFETCH(bool, dark);
        open(dark);
        // The sheet is shown asynchronously through spawn, so the test polls with QTRY_VERIFY
        // until the sheet widget exists instead of expecting it at once.
        spawn(m_page->showLanguageBottomSheet(), QStringLiteral("render"));
        settle();
        QTRY_VERIFY(m_harness->window->findChild<LanguageSheet*>());
        // A short wait lets events queued after the sheet appears be handled before the picture is
        // taken.
        QTest::qWait(50);
        shot(QStringLiteral("sidebar-language-sheet-%1.png")
                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    void rightToLeft() {
        open(false);
        // Direction is set on the window before the locale changes. The LanguageChange event is
        // then sent straight to the window, synchronously, so retranslation has run before the
        // storage card opens.
        m_harness->window->setLayoutDirection(Qt::RightToLeft);
        LocaleController::instance().setLocale(QStringLiteral("ar"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_harness->window.get(), &change);
        openStorageCard();
        // After the shot, the area's left edge must lie in the right half of the window: in a
        // 1280-wide window its x must exceed 640.
        shot(QStringLiteral("sidebar-expanded-rtl.png"));
        // The sidebar keeps to the start, now the right-hand edge.
        QVERIFY(m_page->sidebarArea()->x() > m_harness->window->width() / 2);
    }
};

// QTEST_MAIN makes a QApplication, which the widgets here need.
QTEST_MAIN(TstSidebarRender)
#include "tst_sidebar_render.moc"
