/*
 * Drives the App root widget through start-up, maintenance and language changes inside a bare
 * window, using the in-memory preference store from TestEnvironment and a fake remote config
 * service whose maintenance flag the App follows. Start-up is asynchronous: the App first paints a
 * plain background, then reads the stored language, onboarding flag and theme and builds the
 * navigator under the overlay host. Maintenance raises a cover page in the overlay host above
 * sheets and toasts, and language switches go through the LocaleController singleton. init creates
 * fresh fakes and pins the device locale before each test, and cleanup drops the shell before the
 * environment it was opened against.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/app.h"
#include "app/navigation/navigator.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/maintenance/presentation/maintenance_page.h"
#include "features/onboarding/presentation/onboarding_page.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_toast.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/locale/device_locale.h"
#include "platform/preferences/memory_preference_store.h"
#include "shell_test_kit.h"
#include "support/fake_remote_config_service.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

using namespace ShellTestKit;

namespace {
// Reads its text from the catalogue and again on every language change.
class CatalogueLabel : public QLabel {
public:
    // Calling retranslate in the constructor sets the first text, so only later LanguageChange
    // events add to the counter.
    explicit CatalogueLabel(QWidget* parent) : QLabel(parent) { retranslate(); }
    // Counts the LanguageChange events received; languageSwitchRetranslatesInPlace expects exactly
    // one per switch.
    int retranslations = 0;

protected:
    // Every event is still passed on to QLabel after the counting and retranslation.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++retranslations;
            retranslate();
        }
        QLabel::changeEvent(event);
    }

private:
    // Reads the retry message, so the tests can compare it with a catalogue looked up by code.
    void retranslate() { setText(AppLocalizations::of(this).maintenanceRetry()); }
};
}  // namespace

class RootViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ShellTestKit::init(); }

    // Each test gets a fresh preference store and config fake; the en_US override keeps the device
    // locale fixed whatever the machine's own locale is.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_flags = std::make_shared<FakeRemoteConfigService>();
        DeviceLocale::setOverride(QLocale(QStringLiteral("en_US")));
    }

    // The shell goes first, so its widgets are destroyed while the environment still exists;
    // clearing the override undoes the one set in init or by a data row.
    void cleanup() {
        m_shell = {};
        m_env.reset();
        DeviceLocale::setOverride(std::nullopt);
    }

    // Each row gives the stored language and onboarding flag (an invalid QVariant means the key is
    // absent), the device locale, and the expected first route, catalogue language and layout
    // direction.
    void startUpChoosesRouteLanguageAndDirection_data() {
        QTest::addColumn<QVariant>("storedLanguage");
        QTest::addColumn<QVariant>("onboardingSeen");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("language");
        QTest::addColumn<Qt::LayoutDirection>("direction");

        const QVariant none;
        QTest::newRow("no preferences") << none << none << "en_US"
                                        << "/onboarding"
                                        << "en" << Qt::LeftToRight;
        QTest::newRow("onboarding seen") << none << QVariant(true) << "en_US"
                                         << "/home"
                                         << "en" << Qt::LeftToRight;
        // The flag also counts as set when stored as the text "true".
        QTest::newRow("onboarding seen, stored as text")
            << none << QVariant(QStringLiteral("true")) << "en_US"
            << "/home"
            << "en" << Qt::LeftToRight;
        QTest::newRow("stored ar") << QVariant(QStringLiteral("ar")) << QVariant(true) << "en_US"
                                   << "/home"
                                   << "ar" << Qt::RightToLeft;
        // The region is dropped: de_AT yields the de catalogue.
        QTest::newRow("device de_AT") << none << none << "de_AT"
                                      << "/onboarding"
                                      << "de" << Qt::LeftToRight;
        // A device language without a catalogue falls back to English.
        QTest::newRow("device uk_UA") << none << none << "uk_UA"
                                      << "/onboarding"
                                      << "en" << Qt::LeftToRight;
        // An unknown stored code falls back to English, not to the device's de.
        QTest::newRow("stored xx") << QVariant(QStringLiteral("xx")) << none << "de_AT"
                                   << "/onboarding"
                                   << "en" << Qt::LeftToRight;
        // A valid stored code wins over the device locale.
        QTest::newRow("stored over device") << QVariant(QStringLiteral("ja")) << none << "de_AT"
                                            << "/onboarding"
                                            << "ja" << Qt::LeftToRight;
        // The direction follows the requested language even where the catalogue falls back.
        QTest::newRow("device he_IL") << none << none << "he_IL"
                                      << "/onboarding"
                                      << "en" << Qt::RightToLeft;
    }

    void startUpChoosesRouteLanguageAndDirection() {
        QFETCH(QVariant, storedLanguage);
        QFETCH(QVariant, onboardingSeen);
        QFETCH(QString, device);
        QFETCH(QString, route);
        QFETCH(QString, language);
        QFETCH(Qt::LayoutDirection, direction);

        // Keys are written only for valid cells, so the absent cases really find no key in the
        // store.
        if (storedLanguage.isValid()) {
            m_env->preferences().setValue(QStringLiteral("language_code"), storedLanguage);
        }
        if (onboardingSeen.isValid()) {
            m_env->preferences().setValue(QStringLiteral("hasSeenOnboarding"), onboardingSeen);
        }
        DeviceLocale::setOverride(QLocale(device));

        // Before the preferences are read: the plain light background, nothing else.
        QWidget window;
        window.resize(900, 700);
        // The App is parented to the window and sized by hand, since no layout places it.
        auto* app = new App(&window, m_flags);
        app->resize(window.size());
        window.show();
        // Right after construction nothing is loaded and no navigator exists, yet the App already
        // paints the lavender background.
        QVERIFY(!app->isLoaded());
        QVERIFY(!app->navigator());
        QCOMPARE(app->grab().toImage().pixelColor(10, 10), QColor::fromRgba(AppPalette::lavender));

        // Waiting for exposure and polling with QTRY lets the event loop run the asynchronous
        // load.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(app->isLoaded());
        QCOMPARE(app->navigator()->routeStack(), QStringList{route});
        QCOMPARE(app->initialRoute(), route);
        QCOMPARE(LocaleController::instance().localeCode(), language);
        QCOMPARE(app->resolvedLanguage(), language);
        QCOMPARE(app->layoutDirection(), direction);
        QWidget* page = app->navigator()->currentPage();
        // The home route must show a HomePage and the onboarding route an OnboardingPage.
        QVERIFY(route == AppRoutes::home ? qobject_cast<HomePage*>(page) != nullptr
                                         : qobject_cast<OnboardingPage*>(page) != nullptr);
        // The direction reaches the page itself, not only the App.
        QCOMPARE(page->layoutDirection(), direction);
        // The overlay host wraps the navigator and spans the whole App, so its overlays can cover
        // any page.
        QCOMPARE(app->overlayHost()->page(), app->navigator());
        QCOMPARE(app->overlayHost()->geometry(), app->rect());
        // Nothing was written while starting.
        QCOMPARE(m_env->preferences().writeCount(),
                 int(storedLanguage.isValid()) + int(onboardingSeen.isValid()));
    }

    void startUpLoadsTheStoredThemeMode() {
        // Stored before openShell so the start-up read finds dark.
        m_env->preferences().setValue(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        m_shell = openShell(m_flags);
        QCOMPARE(ThemeController::instance().themeMode(), ThemeMode::Dark);
        // Writing system and reloading returns the shared ThemeController to system mode, so later
        // tests do not start dark; waitFor runs the event loop until the load task ends.
        m_env->preferences().setValue(QStringLiteral("theme_mode"), QStringLiteral("system"));
        QCoro::waitFor(ThemeController::instance().load());
    }

    void failingPreferenceReadsOpenWithTheDefaults() {
        LogCapture log;
        // The stored true would lead to home; with every read failing it is ignored and the
        // defaults apply.
        m_env->preferences().setValue(QStringLiteral("hasSeenOnboarding"), true);
        m_env->preferences().setFailReads(true);
        DeviceLocale::setOverride(QLocale(QStringLiteral("fr_FR")));
        m_shell = openShell(m_flags);
        QVERIFY(m_shell.app->isLoaded());
        // Onboarding follows because the flag could not be read, and the language comes from the
        // fr_FR device locale.
        QCOMPARE(m_shell.app->navigator()->currentRouteName(), AppRoutes::onboarding);
        QCOMPARE(LocaleController::instance().localeCode(), QStringLiteral("fr"));
        // Each of the two keys logs its own failure.
        QVERIFY(log.contains(QStringLiteral("⚠️ [App] Failed to read \"hasSeenOnboarding\"")));
        QVERIFY(log.contains(QStringLiteral("⚠️ [App] Failed to read \"language_code\"")));
    }

    void maintenanceCoversEverythingAndKeepsWhatLiesBelow() {
        m_env->preferences().setValue(QStringLiteral("hasSeenOnboarding"), true);
        m_shell = openShell(m_flags);
        App* app = m_shell.app;
        OverlayHost* host = app->overlayHost();
        // Guarded so the test can later tell that the home page survived maintenance.
        QPointer<QWidget> home = app->navigator()->currentPage();

        QPointer<QLineEdit> field;
        // The builder runs inside show and gets the sheet's parent; the captured QPointer lets the
        // test reach the field and notice if it is deleted.
        AppBottomSheet::show(home, [&field](QWidget* parent) {
            auto* sheet = new QWidget(parent);
            sheet->setAutoFillBackground(true);
            field = new QLineEdit(sheet);
            field->setGeometry(20, 20, 300, 40);
            return sheet;
        });
        // Fails if the builder was not run during show.
        QVERIFY(field);
        field->setFocus();
        // The typed text is the state that must outlast the cover.
        QTest::keyClicks(field, QStringLiteral("typed link"));
        AppToast::show(home, QStringLiteral("A toast"));
        QCOMPARE(host->toasts().size(), 1);
        // Kept to check after maintenance that this same sheet route is still shown.
        QPointer<OverlayRoute> sheet = host->topRoute();

        // The cover appears as soon as the flag changes; the next lines check it without waiting.
        m_flags->setMaintenance(true);
        auto* cover = qobject_cast<MaintenancePage*>(app->maintenancePage());
        QVERIFY(cover);
        QCOMPARE(host->cover(), cover);
        QCOMPARE(cover->geometry(), host->rect());
        // The cover lies above the sheet and the toast and takes the clicks and keys.
        const QWidget* toast = host->toasts().constFirst();
        const QPoint overToast = toast->geometry().center();
        const QPoint overSheet = field->mapTo(host, field->rect().center());
        // Hit-tests the host at the toast centre and at the field centre; the widget found must be
        // the cover or lie inside it.
        for (const QPoint& at : {overToast, overSheet}) {
            QWidget* hit = host->childAt(at);
            QVERIFY(hit && (hit == cover || cover->isAncestorOf(hit)));
        }
        // Keys sent to whatever holds focus now must not reach the field, which lost focus to the
        // cover.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
        QCOMPARE(field->text(), QStringLiteral("typed link"));
        QVERIFY(!field->hasFocus());

        // Clearing the flag drops the App's reference at once, while the page may hide or be
        // deleted later, hence the polling check.
        m_flags->setMaintenance(false);
        QVERIFY(!app->maintenancePage());
        QTRY_VERIFY(cover == nullptr || !cover->isVisible());
        // The sheet, its text, the page beneath and the field all come back as they were.
        QVERIFY(sheet && host->isShown(sheet));
        QCOMPARE(field->text(), QStringLiteral("typed link"));
        QCOMPARE(app->navigator()->currentPage(), home.data());
        QVERIFY(field->isVisible());
    }

    void maintenanceSetAtStartCoversTheFirstPage() {
        // Set before opening, so the cover is there over the first page; with no onboarding flag
        // stored that page is onboarding.
        m_flags->setMaintenance(true);
        m_shell = openShell(m_flags);
        QVERIFY(qobject_cast<MaintenancePage*>(m_shell.app->maintenancePage()));
        QCOMPARE(m_shell.app->navigator()->currentRouteName(), AppRoutes::onboarding);
        // Each showing gets a page of its own.
        QPointer<QWidget> first = m_shell.app->maintenancePage();
        // Off then on again yields a different page; the QPointer may by then be null, which also
        // compares unequal.
        m_flags->setMaintenance(false);
        m_flags->setMaintenance(true);
        QVERIFY(m_shell.app->maintenancePage() && m_shell.app->maintenancePage() != first);
    }

    void languageSwitchRetranslatesInPlace() {
        m_env->preferences().setValue(QStringLiteral("hasSeenOnboarding"), true);
        m_shell = openShell(m_flags);
        App* app = m_shell.app;
        QPointer<CatalogueLabel> probe;
        // The probe sits inside a bottom sheet, so it checks that overlay content gets the
        // language change too.
        AppBottomSheet::show(app->navigator()->currentPage(), [&probe](QWidget* parent) {
            probe = new CatalogueLabel(parent);
            return probe.data();
        });
        m_flags->setMaintenance(true);
        auto* title = app->maintenancePage()->findChild<QLabel*>(QStringLiteral("MaintenanceTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Under Maintenance"));
        // Guarded pointers to the window and page show later that the switch rebuilt neither.
        QPointer<QWidget> window = m_shell.window.get();
        QPointer<QWidget> page = app->navigator()->currentPage();

        // The switch retranslates synchronously: the checks that follow do not wait.
        LocaleController::instance().setLocale(QStringLiteral("de"));
        // German texts are compared with the German catalogue rather than literals, so the test
        // does not hang on wording.
        const auto german = lookupAppLocalizations(QStringLiteral("de"));
        QCOMPARE(title->text(), german->maintenanceTitle());
        QCOMPARE(probe->text(), german->maintenanceRetry());
        QCOMPARE(probe->retranslations, 1);
        QCOMPARE(app->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(app->requestedLanguage(), QStringLiteral("de"));

        // Arabic turns the App, and widgets inside its overlays, right to left.
        LocaleController::instance().setLocale(QStringLiteral("ar"));
        QCOMPARE(title->text(), lookupAppLocalizations(QStringLiteral("ar"))->maintenanceTitle());
        QCOMPARE(app->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(probe->layoutDirection(), Qt::RightToLeft);
        // Nothing was rebuilt.
        QVERIFY(window && page && probe);
        QCOMPARE(app->navigator()->currentPage(), page.data());

        // Switching back restores left-to-right and the English title, leaving the singleton in
        // English.
        LocaleController::instance().setLocale(QStringLiteral("en"));
        QCOMPARE(app->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(title->text(), QStringLiteral("Under Maintenance"));
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    // Shared with the App, which follows its maintenance flag; tests flip the flag through it.
    std::shared_ptr<FakeRemoteConfigService> m_flags;
    // Holds the window and App from openShell; emptied in cleanup.
    Shell m_shell;
};

QTEST_MAIN(RootViewTest)
#include "tst_root_view.moc"
