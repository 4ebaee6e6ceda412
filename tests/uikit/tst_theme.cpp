/*
 * Tests ThemeController, ActiveTheme, the lookup of a theme by its place in the widget tree, the
 * surface blend, and the theme and typography tables. initTestCase installs one FixedAppearance as
 * both the SystemAppearance instance and ActiveTheme's appearance, so a test can change the
 * desktop's colour scheme with setPreference. ThemeController is a singleton shared by all the
 * tests, so each test that changes the mode first sets a known one, and several set Light again
 * before they end. Each such test opens its own TestEnvironment, whose preferences the controller
 * reads and writes under the key theme_mode.
 */
#include <QCoroTask>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/motion.h"
#include "platform/appearance/system_appearance.h"
#include "platform/core/app_exception.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"

// Registered so these types can be QTest data columns.
Q_DECLARE_METATYPE(ThemeMode)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(TextStyle)

namespace {
// Runs a task to completion and rethrows anything it threw on the test's own stack, which lets
// QVERIFY_THROWS_EXCEPTION see a coroutine's exception.
template <class T>
void runTask(QCoro::Task<T> task) {
    // The controller's operations finish without suspending; waiting still guards a change.
    bool done = false;
    std::exception_ptr error;
    // The task and the two flags are the coroutine's parameters, not lambda captures: parameters
    // are kept in the coroutine frame, whereas captures belong to the temporary closure, which is
    // gone once this statement ends. done and error are locals that live until the wait below
    // ends.
    [](QCoro::Task<T> t, bool& d, std::exception_ptr& e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), done, error);
    // Spins the event loop until the wrapper has finished.
    QTRY_VERIFY(done);
    if (error) {
        std::rethrow_exception(error);
    }
}
}  // namespace

class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The appearance is shared through a member so later tests can change its preference.
    void initTestCase() {
        UiTestKit::init();
        m_appearance = std::make_shared<FixedAppearance>();
        SystemAppearance::setInstance(m_appearance);
        ActiveTheme::instance().setAppearance(m_appearance.get());
    }

    // Matching is exact and case-sensitive: "Dark" with a capital letter, an empty value, an
    // unknown word and a missing key all load as System.
    void loadReadsTheStoredMode_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<ThemeMode>("expected");
        QTest::newRow("light") << std::optional<QString>(QStringLiteral("light")) << ThemeMode::Light;
        QTest::newRow("dark") << std::optional<QString>(QStringLiteral("dark")) << ThemeMode::Dark;
        QTest::newRow("system") << std::optional<QString>(QStringLiteral("system")) << ThemeMode::System;
        QTest::newRow("other case") << std::optional<QString>(QStringLiteral("Dark")) << ThemeMode::System;
        QTest::newRow("empty") << std::optional<QString>(QString()) << ThemeMode::System;
        QTest::newRow("junk") << std::optional<QString>(QStringLiteral("sepia")) << ThemeMode::System;
        QTest::newRow("absent") << std::optional<QString>() << ThemeMode::System;
    }
    void loadReadsTheStoredMode() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(ThemeMode, expected);
        TestEnvironment env;
        // The singleton keeps its mode from the previous test, hence the opposite mode set below.
        auto& controller = ThemeController::instance();
        // Start from a mode other than the expected one so the load has to change it.
        runTask(controller.setMode(expected == ThemeMode::Light ? ThemeMode::Dark : ThemeMode::Light));
        // Removed first so the "absent" row really has no key.
        env.preferences().remove(QStringLiteral("theme_mode"));
        if (stored) {
            env.preferences().setValue(QStringLiteral("theme_mode"), *stored);
        }
        // load never writes: the count of writes stays the same and the key stays as it was, even
        // when an unknown value falls back to System.
        const int writes = env.preferences().writeCount();
        runTask(controller.load());
        QCOMPARE(controller.themeMode(), expected);
        QCOMPARE(env.preferences().writeCount(), writes);
        QCOMPARE(env.preferences().contains(QStringLiteral("theme_mode")), stored.has_value());
    }

    // themeModeChanged is emitted while the store still holds the old mode, and the new mode is
    // written afterwards.
    void setModeNotifiesBeforeWritingAndStores() {
        TestEnvironment env;
        auto& controller = ThemeController::instance();
        runTask(controller.setMode(ThemeMode::System));
        std::optional<QVariant> storedAtSignal;
        auto connection = connect(&controller, &ThemeController::themeModeChanged, this, [&] {
            storedAtSignal = env.preferences().value(QStringLiteral("theme_mode"));
        });
        runTask(controller.setMode(ThemeMode::Light));
        disconnect(connection);
        QVERIFY(storedAtSignal.has_value());
        QCOMPARE(storedAtSignal->toString(), QStringLiteral("system"));
        QCOMPARE(env.preferences().value(QStringLiteral("theme_mode")).toString(), QStringLiteral("light"));
        // A restart reads it back.
        runTask(controller.setMode(ThemeMode::Dark));
        env.preferences().setValue(QStringLiteral("theme_mode"), QStringLiteral("light"));
        runTask(controller.load());
        QCOMPARE(controller.themeMode(), ThemeMode::Light);
    }

    // When writes fail, setMode throws AppException yet the mode in memory has already become
    // Dark; when reads fail, load throws and leaves the mode as it was.
    void storeFailures() {
        TestEnvironment env;
        auto& controller = ThemeController::instance();
        runTask(controller.setMode(ThemeMode::Light));
        env.preferences().setFailWrites(true);
        QVERIFY_THROWS_EXCEPTION(AppException, runTask(controller.setMode(ThemeMode::Dark)));
        QCOMPARE(controller.themeMode(), ThemeMode::Dark);
        env.preferences().setFailReads(true);
        QVERIFY_THROWS_EXCEPTION(AppException, runTask(controller.load()));
        QCOMPARE(controller.themeMode(), ThemeMode::Dark);
    }

    // In System mode the desktop preference takes effect at once: setPreference alone changes
    // isDark without another setMode, and NoPreference reads as light. An explicit Light mode
    // overrides a dark desktop.
    void activeThemeFollowsModeAndDesktop() {
        TestEnvironment env;
        auto& controller = ThemeController::instance();
        m_appearance->setPreference(ColorSchemePreference::NoPreference);
        runTask(controller.setMode(ThemeMode::Light));
        QSignalSpy changed(&ActiveTheme::instance(), &ActiveTheme::changed);
        runTask(controller.setMode(ThemeMode::Dark));
        QVERIFY(ActiveTheme::instance().isDark());
        QCOMPARE(ActiveTheme::instance().theme().surfacesOrLight(), AppSurfaces::dark());
        QVERIFY(!changed.isEmpty());
        runTask(controller.setMode(ThemeMode::System));
        QVERIFY(!ActiveTheme::instance().isDark());
        m_appearance->setPreference(ColorSchemePreference::Dark);
        QVERIFY(ActiveTheme::instance().isDark());
        runTask(controller.setMode(ThemeMode::Light));
        QVERIFY(!ActiveTheme::instance().isDark());
        QCOMPARE(ActiveTheme::instance().theme().surfacesOrLight(), AppSurfaces::light());
        // Returned to NoPreference for the tests that follow.
        m_appearance->setPreference(ColorSchemePreference::NoPreference);
    }

    void themeChangeBlendsSurfacesOver200ms() {
        TestEnvironment env;
        auto& controller = ThemeController::instance();
        runTask(controller.setMode(ThemeMode::Light));
        // A duration scale of 1 and the manual clock make the blend take exactly 200 ms of
        // advanced time.
        Motion::setDurationScale(1.0);
        UiTestKit::useManualClock(true);
        // Before any window is shown there is nothing to blend: the first frame is the new theme.
        const ActiveTheme& active = ActiveTheme::instance();
        runTask(controller.setMode(ThemeMode::Dark));
        QCOMPARE(active.theme().surfacesOrLight(), AppSurfaces::dark());
        runTask(controller.setMode(ThemeMode::Light));
        QCOMPARE(active.theme().surfacesOrLight(), AppSurfaces::light());
        // On a shown window the surfaces blend.
        QWidget window;
        window.show();
        runTask(controller.setMode(ThemeMode::Dark));
        // The scheme turns at once; the surfaces blend.
        QVERIFY(active.isDark());
        // Right after the switch, isDark already reports dark while the surfaces are still the
        // light set.
        QCOMPARE(active.theme().surfacesOrLight(), AppSurfaces::light());
        Motion::advance(100);
        const QColor mid = active.theme().surfacesOrLight().background;
        QVERIFY(mid != AppSurfaces::light().background && mid != AppSurfaces::dark().background);
        Motion::advance(100);
        QCOMPARE(active.theme().surfacesOrLight(), AppSurfaces::dark());
        UiTestKit::useManualClock(false);
        // The real clock and a zero scale are restored before the final setMode, which leaves
        // Light for the next test.
        Motion::setDurationScale(0.0);
        runTask(controller.setMode(ThemeMode::Light));
    }

    // AppText takes its colours from the theme at its place: the page follows the controller,
    // while text under a ThemeScope keeps the scope's light set, in its Secondary tone, after the
    // switch to dark.
    void textFollowsTheThemeAtItsPlace() {
        TestEnvironment env;
        runTask(ThemeController::instance().setMode(ThemeMode::Light));
        QWidget window;
        auto* page = new AppText(QStringLiteral("page"), AppTypography::bodyMedium(), &window);
        auto* dialog = new QWidget(&window);
        ThemeScope::set(dialog, AppTheme::light());
        auto* inDialog = new AppText(QStringLiteral("dialog"), AppTypography::bodyMedium(), dialog,
                                     AppText::Tone::Secondary);
        QCOMPARE(page->palette().color(QPalette::WindowText), AppSurfaces::light().textPrimary);
        runTask(ThemeController::instance().setMode(ThemeMode::Dark));
        QCOMPARE(page->palette().color(QPalette::WindowText), AppSurfaces::dark().textPrimary);
        QCOMPARE(inDialog->palette().color(QPalette::WindowText), AppSurfaces::light().textSecondary);
        QCOMPARE(page->textFormat(), Qt::PlainText);
        runTask(ThemeController::instance().setMode(ThemeMode::Light));
    }

    // Lookups walk up to the nearest ThemeScope and otherwise use the active theme, so page reads
    // dark and inDialog reads the scope's light theme.
    void scopeLookup() {
        TestEnvironment env;
        runTask(ThemeController::instance().setMode(ThemeMode::Dark));
        QWidget window;
        auto* page = new QWidget(&window);
        auto* dialog = new QWidget(page);
        auto* inDialog = new QWidget(dialog);
        ThemeScope::set(dialog, AppTheme::light());
        QVERIFY(AppThemeContextX::isDarkMode(page));
        QCOMPARE(AppThemeContextX::surfaces(page), AppSurfaces::dark());
        QVERIFY(!AppThemeContextX::isDarkMode(inDialog));
        QCOMPARE(AppThemeContextX::surfaces(inDialog), AppSurfaces::light());
        QCOMPARE(AppThemeContextX::textTheme(inDialog).bodyMedium.color,
                 QColor::fromRgba(AppPalette::midnight));

        // A theme without the surface set reads the light set, even inside the dark theme.
        AppTheme bare = AppTheme::dark();
        // With surfaces reset, dark mode still comes from the scoped theme, but the surfaces fall
        // back to the light set.
        bare.surfaces.reset();
        ThemeScope::set(dialog, bare);
        QVERIFY(AppThemeContextX::isDarkMode(inDialog));
        QCOMPARE(AppThemeContextX::surfaces(inDialog), AppSurfaces::light());

        // Without the scope, inDialog reads the active dark theme again.
        ThemeScope::clear(dialog);
        QCOMPARE(AppThemeContextX::surfaces(inDialog), AppSurfaces::dark());
        runTask(ThemeController::instance().setMode(ThemeMode::Light));
    }

    void surfacesLerp() {
        const AppSurfaces& light = AppSurfaces::light();
        const AppSurfaces& dark = AppSurfaces::dark();
        // Blending towards nothing returns the surfaces unchanged; t = 0 and t = 1 give exactly
        // the two ends.
        QCOMPARE(light.lerp(std::nullopt, 0.5), light);
        QCOMPARE(light.lerp(dark, 0.0), light);
        QCOMPARE(light.lerp(dark, 1.0), dark);
        const AppSurfaces mid = light.lerp(dark, 0.5);
        // background: 0xF5F3FF and 0x1A1A2E meet half way.
        QCOMPARE(mid.background, QColor(0x88, 0x87, 0x97));
        // textPrimary: black at 87 % and 0xFFF8FAFC; the alpha channel blends too.
        QCOMPARE(mid.textPrimary.alpha(), 0xEE);
    }

    // Pins chosen entries of the light and dark tables to palette constants.
    void themeTables() {
        const AppTheme light = AppTheme::light();
        const AppTheme dark = AppTheme::dark();
        QCOMPARE(light.colorScheme.primary, QColor::fromRgba(AppPalette::indigo));
        QCOMPARE(light.colorScheme.secondary, QColor::fromRgba(AppPalette::sunflower));
        QCOMPARE(light.colorScheme.error, QColor::fromRgba(AppPalette::coral));
        QCOMPARE(light.colorScheme.surface, QColor::fromRgba(AppPalette::white));
        QCOMPARE(dark.colorScheme.surface, QColor::fromRgba(AppPalette::nightCard));
        QVERIFY(!light.isDark());
        QVERIFY(dark.isDark());
        QCOMPARE(light.scaffoldBackground, QColor::fromRgba(AppPalette::lavender));
        QCOMPARE(dark.scaffoldBackground, QColor::fromRgba(AppPalette::midnight));
        QCOMPARE(light.textTheme.bodySmall.color, QColor::fromRgba(AppPalette::slate500));
        QCOMPARE(dark.textTheme.labelSmall.color, QColor::fromRgba(AppPalette::slate400));
        QCOMPARE(light.textTheme.labelLarge.size, 14.0);
        QCOMPARE(light.textTheme.labelLarge.weight, 600);
        QCOMPARE(dark.textButton.foreground, QColor::fromRgba(AppPalette::violet));
        QCOMPARE(dark.outlinedButton.borderColor, QColor::fromRgba(AppPalette::grey700));
        QCOMPARE(light.snackBar.background, QColor::fromRgba(AppPalette::midnight));
        QCOMPARE(dark.snackBar.contentStyle.color, QColor::fromRgba(AppPalette::snow));
        QCOMPARE(light.fontFallbacks.first(), QStringLiteral("Roboto"));
        QCOMPARE(light.fontFallbacks.last(), QStringLiteral("sans-serif"));
        // The derived roles keep the seed's hue: the light container is a pale indigo.
        QVERIFY(light.colorScheme.primaryContainer.lightness() > 200);
        // QColor's lightness runs from 0 to 255 and its hue is in degrees, so this asks for a pale
        // colour within 20 degrees of the indigo seed.
        QVERIFY(qAbs(light.colorScheme.primaryContainer.hslHue() -
                     QColor::fromRgba(AppPalette::indigo).hslHue()) < 20);
    }

    void typographyResolvesToSoraFaces_data() {
        QTest::addColumn<TextStyle>("style");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("face");
        const QString regular = QStringLiteral("Regular");
        const QString semiBold = QStringLiteral("SemiBold");
        const QString bold = QStringLiteral("Bold");
        QTest::newRow("displayLarge") << AppTypography::displayLarge() << 57 << 700 << bold;
        QTest::newRow("displayMedium") << AppTypography::displayMedium() << 45 << 700 << bold;
        QTest::newRow("displaySmall") << AppTypography::displaySmall() << 36 << 700 << bold;
        QTest::newRow("headlineLarge") << AppTypography::headlineLarge() << 32 << 700 << bold;
        QTest::newRow("headlineMedium") << AppTypography::headlineMedium() << 28 << 700 << bold;
        QTest::newRow("headlineSmall") << AppTypography::headlineSmall() << 24 << 700 << bold;
        QTest::newRow("titleLarge") << AppTypography::titleLarge() << 22 << 600 << semiBold;
        QTest::newRow("titleMedium") << AppTypography::titleMedium() << 18 << 600 << semiBold;
        QTest::newRow("titleSmall") << AppTypography::titleSmall() << 14 << 600 << semiBold;
        QTest::newRow("bodyLarge") << AppTypography::bodyLarge() << 16 << 400 << regular;
        QTest::newRow("bodyMedium") << AppTypography::bodyMedium() << 14 << 400 << regular;
        QTest::newRow("bodySmall") << AppTypography::bodySmall() << 12 << 400 << regular;
        QTest::newRow("button") << AppTypography::button() << 16 << 700 << bold;
        QTest::newRow("labelMedium") << AppTypography::labelMedium() << 12 << 600 << semiBold;
        QTest::newRow("labelSmall") << AppTypography::labelSmall() << 11 << 600 << semiBold;
        // A weight of 800 is outside the named styles above and must resolve to the ExtraBold
        // face.
        QTest::newRow("extra bold") << AppTypography::sora(21, 800) << 21 << 800
                                    << QStringLiteral("ExtraBold");
    }
    void typographyResolvesToSoraFaces() {
        QFETCH(TextStyle, style);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(QString, face);
        const QFont font = style.font();
        // The size is in pixels, not points.
        QCOMPARE(font.pixelSize(), size);
        QCOMPARE(int(font.weight()), weight);
        QCOMPARE(font.families().first(), AppTypography::fontFamily());
        // The face the font database actually picks: family, weight and style name.
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), QStringLiteral("Sora"));
        QCOMPARE(raw.styleName(), face);
        QCOMPARE(int(raw.weight()), weight);
    }

private:
    // Kept alive for the whole run, because ActiveTheme is given only the raw pointer.
    std::shared_ptr<FixedAppearance> m_appearance;
};

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
