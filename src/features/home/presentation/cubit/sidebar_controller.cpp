/*
 * Carries out the sidebar's actions through services taken from AppServices at construction. The
 * collapsed flag and the language code go to the preference store, and the language also goes to
 * the locale controller. Rating, mail, the store page and folder opening go out through the
 * review, URL launcher, folder opener and analytics services. The asynchronous actions return
 * QCoro tasks. Those that open an outside page first ask the store or launcher whether they can,
 * and do nothing when the answer is no.
 */
#include "features/home/presentation/cubit/sidebar_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

#include "infrastructure/di/app_services.h"
#include "infrastructure/env/app_links.h"
#include "infrastructure/service/analytics_service.h"
#include "infrastructure/service/review_service.h"
#include "l10n/locale_controller.h"
#include "platform/core/app_exception.h"
#include "platform/desktop/url_launcher.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/preference_store.h"

SidebarController::SidebarController(const AppServices& services)
    : m_preferences(*services.preferences),
      m_locale(*services.locale),
      m_review(*services.review),
      m_urlLauncher(*services.urlLauncher),
      m_folderOpener(*services.folderOpener),
      m_analytics(*services.analytics) {}

bool SidebarController::storedCollapsed() const {
    // With no stored value, the sidebar starts expanded.
    return m_preferences.getBool(kCollapsedKey).value_or(false);
}

void SidebarController::storeCollapsed(bool collapsed) {
    m_preferences.setValue(kCollapsedKey, collapsed);
}

QString SidebarController::languageCode() const {
    return m_locale.localeCode();
}

bool SidebarController::switchLanguage(const QString& code) {
    // Choosing the language already in effect writes nothing and leaves the locale untouched.
    if (m_locale.localeCode() == code) {
        return false;
    }
    m_preferences.setValue(kLanguageCodeKey, code);
    // The root view follows the controller: every view reads its texts again in place and the
    // layout direction follows the language.
    m_locale.setLocale(code);
    return true;
}

QCoro::Task<QString> SidebarController::resolveStorageLocation() {
    co_return QStringLiteral("app");
}

QCoro::Task<QString> SidebarController::resolveStoragePath() {
    co_await resolveStorageLocation();
    co_return AppPaths::documentsDir();
}

QCoro::Task<OpenFolderResult> SidebarController::openFolder(QString path) {
    // A folder the user deleted is made again.
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
        throw AppException(QStringLiteral("Cannot create folder ") + path);
    }
    auto opened = m_folderOpener.open(std::move(path));
    co_return co_await std::move(opened);
}

QCoro::Task<> SidebarController::rateApp() {
    if (co_await m_review.isAvailable()) {
        co_await m_review.openStoreListing();
    }
}

QCoro::Task<> SidebarController::contactUs() {
    const std::optional<QString> address = AppLinks::supportEmail();
    if (!address) {
        co_return;
    }
    const QUrl uri = AppLinks::mailtoUri(*address, kFeedbackSubject);
    if (co_await m_urlLauncher.canLaunch(uri)) {
        co_await m_urlLauncher.launch(uri);
    }
}

QCoro::Task<> SidebarController::openOtherAppsStore() {
    const QVariantMap noParameters;
    // The click is logged before the configuration check, so it counts even when no store page is
    // configured.
    co_await m_analytics.logEvent(kExploreEvent, noParameters);
    const std::optional<QUrl> page = AppLinks::storePageUrl();
    if (!page) {
        co_return;
    }
    if (co_await m_urlLauncher.canLaunch(*page)) {
        co_await m_urlLauncher.launch(*page);
    }
}
