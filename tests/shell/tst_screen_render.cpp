/*
 * Opens the shell at 720x875 with a stored light or dark theme, walks the three onboarding slides
 * and then the maintenance page, and compares sampled pixels with the theme's AppSurfaces colours,
 * saving screenshots along the way. The fake remote config drives maintenance and can hold
 * fetches, which keeps the retry busy long enough to capture it. cleanup returns the shared
 * ThemeController to system mode after each row, so a dark row does not leak into later tests.
 */
#include <QDir>
#include <QTest>

#include "app/app.h"
#include "app/navigation/navigator.h"
#include "features/maintenance/presentation/maintenance_page.h"
#include "features/onboarding/presentation/onboarding_page.h"
#include "features/onboarding/presentation/widgets/slide_pager.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/neo_container.h"
#include "platform/locale/device_locale.h"
#include "platform/preferences/memory_preference_store.h"
#include "shell_test_kit.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"
#include "support/view_harness.h"

using namespace ShellTestKit;

// Draws the onboarding and maintenance screens offscreen and checks their surfaces. With
// KLIPVANE_SCREENSHOT_DIR set, the pictures are also written there as PNG files to look at.
class ScreenRenderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        ShellTestKit::init();
        // A fixed device locale keeps the rendered texts the same on every machine.
        DeviceLocale::setOverride(QLocale(QStringLiteral("en_US")));
    }

    void cleanup() { QCoro::waitFor(ThemeController::instance().setMode(ThemeMode::System)); }

    void screensPaintTheirSurfaces_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }

    void screensPaintTheirSurfaces() {
        QFETCH(QString, theme);
        TestEnvironment env;
        // Written before openShell so start-up loads this theme.
        env.preferences().setValue(QStringLiteral("theme_mode"), theme);
        auto flags = std::make_shared<FakeRemoteConfigService>();
        Shell shell = openShell(flags, QSize(720, 875));
        const AppSurfaces surfaces =
            theme == QStringLiteral("dark") ? AppSurfaces::dark() : AppSurfaces::light();
        // Let the 200 ms theme blend finish (animations run at zero length here).
        QTRY_COMPARE(shell.app->grab().toImage().pixelColor(4, 4), surfaces.background);

        auto* onboarding = qobject_cast<OnboardingPage*>(shell.app->navigator()->currentPage());
        QVERIFY(onboarding);
        for (int slide = 0; slide < 3; ++slide) {
            // settle lets the page move to the slide and repaint before the grab.
            onboarding->pager()->jumpToPage(slide);
            settle();
            const QImage image = shell.window->grab().toImage();
            // The card's face rectangle is moved by the card's position into its parent's
            // coordinates, then sampled 40 px in and 8 px down.
            const QRect face = onboarding->card()->faceRect().translated(onboarding->card()->pos()).toRect();
            QCOMPARE(image.pixelColor(face.left() + 40, face.top() + 8), surfaces.card);
            save(image, QStringLiteral("onboarding-%1-%2.png").arg(slide + 1).arg(theme));
        }

        flags->setMaintenance(true);
        settle();
        QImage image = shell.window->grab().toImage();
        QCOMPARE(image.pixelColor(4, 4), surfaces.background);
        auto* page = qobject_cast<MaintenancePage*>(shell.app->maintenancePage());
        // A point 6 px into the retry button, mapped to window coordinates, is sampled for the
        // button's fill.
        const QPoint button = page->retryButton()->mapTo(shell.window.get(), QPoint(6, 6));
        QCOMPARE(image.pixelColor(button), QColor(0xFF6366F1));
        save(image, QStringLiteral("maintenance-%1.png").arg(theme));

        // With remote maintenance still on and fetches held, the retry click leaves the page busy
        // so that state can be captured.
        flags->setRemoteMaintenance(true);
        flags->holdFetches(true);
        click(page->retryButton());
        settle();
        save(shell.window->grab().toImage(), QStringLiteral("maintenance-busy-%1.png").arg(theme));
        // Releasing the held fetch lets the retry finish; maintenance is still reported, so the
        // page stays and only leaves its busy state.
        flags->release();
        QTRY_VERIFY(!page->isBusy());
        settle();
        save(shell.window->grab().toImage(), QStringLiteral("maintenance-still-down-%1.png").arg(theme));
    }

private:
    static void save(const QImage& image, const QString& name) { saveScreenshot(image, name); }
};

QTEST_MAIN(ScreenRenderTest)
#include "tst_screen_render.moc"
