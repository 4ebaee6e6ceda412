/*
 * The application's root widget, started lazily: the first show schedules start() for the next
 * turn of the event loop, and until it finishes paintEvent fills the widget with the theme's page
 * background. start() reads the saved language, the onboarding flag and the theme, then build()
 * creates the overlay host and the navigator and connects the locale and maintenance signals.
 * m_requestedLanguage is shared by applyLanguage and onLocaleChanged, and the order of their
 * writes decides the layout direction. m_host stays null until build(), so setMaintenance and
 * maintenancePage do nothing before it.
 */
#include "app/app.h"

#include "app/gallery_tool_wiring.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>

#include "app/app_locale.h"
#include "app/home_tab_pages.h"
#include "app/navigation/navigator.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/maintenance/presentation/maintenance_page.h"
#include "features/onboarding/presentation/onboarding_page.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/services_scope.h"
#include "l10n/locale_controller.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/locale/device_locale.h"
#include "platform/logging/logger.h"
#include "platform/preferences/preference_store.h"

namespace {
const QString kLanguageCodeKey = QStringLiteral("language_code");
const QString kHasSeenOnboardingKey = QStringLiteral("hasSeenOnboarding");

void logReadFailure(const QString& what) {
    Logger::error(QStringLiteral("⚠️ [App] Failed to read ") + what + QStringLiteral(" at start-up: ") +
                  describeCurrentException() + QStringLiteral(" (using the default)"));
}
}  // namespace

// A null `remoteConfig` falls back to the process-wide service, so m_flags is never null once the
// constructor has run.
App::App(QWidget* parent, std::shared_ptr<RemoteConfigService> remoteConfig)
    : QWidget(parent),
      m_flags(remoteConfig ? std::move(remoteConfig) : FirebaseRemoteConfigService::shared()) {
    setObjectName(QStringLiteral("App"));
}

App::~App() = default;

QString App::resolvedLanguage() const {
    return LocaleController::instance().localeCode();
}

QString App::initialRoute() const {
    return m_onboardingSeen ? AppRoutes::home : AppRoutes::onboarding;
}

OverlayHost* App::overlayHost() const {
    return m_host;
}

Navigator* App::navigator() const {
    return m_navigator;
}

QWidget* App::maintenancePage() const {
    return m_host ? m_host->cover() : nullptr;
}

void App::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A later hide and show of the view must not read the preferences or build the layers a second
    // time.
    if (m_started) {
        return;
    }
    m_started = true;
    // Read on the next turn of the loop, so the first frame is the plain background.
    QTimer::singleShot(0, this, [this] { spawn(start(), QStringLiteral("App")); });
}

void App::paintEvent(QPaintEvent*) {
    // Once loaded, the overlay host and its pages cover the view, so nothing is painted here.
    if (m_loaded) {
        return;
    }
    // The page background of the theme the host restored before the window was shown.
    QPainter painter(this);
    painter.fillRect(rect(), ActiveTheme::instance().theme().surfacesOrLight().background);
}

QCoro::Task<> App::start() {
    // The coroutine suspends at the theme load, and the view may be destroyed meanwhile; `self` is
    // checked before any member is touched.
    QPointer<App> self(this);
    std::optional<QString> languageCode;
    bool onboardingSeen = false;
    // A store that cannot be read leaves each value at its default: the application still
    // opens rather than staying on the plain background.
    try {
        // An empty optional, meaning nothing was saved, makes the device's language the requested
        // one.
        languageCode = PreferenceStore::instance().getString(kLanguageCodeKey);
    } catch (...) {
        logReadFailure(QStringLiteral("\"language_code\""));
    }
    try {
        // A missing key counts as not seen, so the first launch opens on "/onboarding".
        onboardingSeen = PreferenceStore::instance().getBool(kHasSeenOnboardingKey).value_or(false);
    } catch (...) {
        logReadFailure(QStringLiteral("\"hasSeenOnboarding\""));
    }
    try {
        co_await ThemeController::instance().load();
    } catch (...) {
        logReadFailure(QStringLiteral("\"theme_mode\""));
    }
    if (!self) {
        co_return;
    }
    // For example, a saved "pt_BR" gives "pt"; with nothing saved and a device set to Hebrew, it
    // gives "he".
    m_requestedLanguage = AppLocale::requestedLanguage(languageCode, DeviceLocale::preferred());
    m_onboardingSeen = onboardingSeen;
    // Set before build() so that isLoaded() is already true for anyone who receives loaded().
    m_loaded = true;
    build();
    Q_EMIT loaded();
}

void App::build() {
    ActiveTheme::instance();  // resolves the theme mode and gives stock widgets its palette

    // Connected before applyLanguage, so the locale switch it makes also reaches onLocaleChanged.
    connect(&LocaleController::instance(), &LocaleController::localeChanged, this, &App::onLocaleChanged);
    applyLanguage(m_requestedLanguage);

    // The one place the views get their services: every page and every sheet below finds them.
    const AppServices services = AppServices::fromProcess();
    ServicesScope::provide(this, services);
    m_host = new OverlayHost(this);
    // "/" and "/home" build identical pages; each push builds a new page rather than reusing one.
    m_navigator = new Navigator({
        {AppRoutes::root,
         [services](QWidget* parent) -> QWidget* {
             return new HomePage(services, makeHomeTabPages(), desktopGalleryToolServices(), parent);
         }},
        {AppRoutes::home,
         [services](QWidget* parent) -> QWidget* {
             return new HomePage(services, makeHomeTabPages(), desktopGalleryToolServices(), parent);
         }},
        {AppRoutes::onboarding,
         [services](QWidget* parent) -> QWidget* {
             auto* page = new OnboardingPage(*services.preferences, parent);
             // The page is the connection's context, so the connection ends with the page, which
             // the replacement then schedules for deletion.
             connect(page, &OnboardingPage::finished, page, [page] {
                 if (Navigator* navigator = Navigator::of(page)) {
                     navigator->pushReplacementNamed(AppRoutes::home);
                 }
             });
             return page;
         }},
    });
    m_host->setPage(m_navigator);
    // The starting route follows the onboarding flag read in start().
    m_navigator->pushNamed(initialRoute());
    m_host->show();

    connect(m_flags.get(), &RemoteConfigService::isMaintenanceChanged, this, &App::setMaintenance);
    // The current value is applied once after connecting; setMaintenance adds or removes the cover
    // only when its state differs, so repeated values change nothing.
    setMaintenance(m_flags->isMaintenance());
    // Repaints now that paintEvent no longer fills the background.
    update();
}

void App::applyLanguage(QString requested) {
    const QString resolved = AppLocale::resolve(requested);
    // Announces the change (onLocaleChanged) when the table is a new one; the direction
    // then follows the requested language, which may lie outside the catalogue.
    LocaleController::instance().setLocale(resolved);
    // setLocale may have gone through onLocaleChanged and stored the resolved code: a request for
    // "fa" that resolves to "en" would leave "en". Writing the request back keeps "fa", so the
    // direction below is right-to-left.
    m_requestedLanguage = requested;
    setLocale(QLocale(resolved));
    setLayoutDirection(AppLocale::directionFor(requested));
}

void App::onLocaleChanged(const QString& code) {
    m_requestedLanguage = code;
    setLocale(QLocale(code));
    setLayoutDirection(AppLocale::directionFor(m_requestedLanguage));
    // Sent to the whole window, so every view retranslates its texts in place.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window(), &change);
}

void App::setMaintenance(bool isMaintenance) {
    // Before build() there is no host to hold the cover.
    if (!m_host) {
        return;
    }
    if (isMaintenance && !m_host->cover()) {
        m_host->setCover(new MaintenancePage(nullptr, m_flags));
    } else if (!isMaintenance && m_host->cover()) {
        m_host->setCover(nullptr);
    }
}
