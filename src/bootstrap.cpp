/*
 * Runs start-up as one coroutine. It checks for the application object, installs a log-only UI
 * error handler, wires dependencies and recovers interrupted downloads. Next comes an optional
 * cloud step whose failure is only logged, then the configuration lines, and finally the built
 * root view goes into the host. The cloud step swaps the error handlers for ones that keep the
 * earlier handler and also record to the cloud.
 */
#include "bootstrap.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "app/damaged_history_notice.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/di/app_state_observer.h"
#include "infrastructure/di/download_lifecycle.h"
#include "infrastructure/di/injections.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/env/configuration_banner.h"
#include "platform/core/app_exception.h"
#include "platform/core/error_hooks.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "platform/state/cubit.h"

namespace {
void logOnlyUiErrorHandler(const UiErrorDetails& details) {
    Logger::error(details.exception, details.stackTrace);
}

// Step 7 of start-up: cloud app, crash collection, the error hooks that forward to crash
// reporting, remote configuration. A throw skips the rest of the block.
QCoro::Task<> initializeCloud(std::shared_ptr<CloudStartup> cloud) {
    // Each await can throw. A throw here leaves the error hooks untouched, while a throw from the
    // remote-config step leaves the new handlers already installed.
    co_await cloud->initializeApp();
    co_await cloud->setCrashCollectionEnabled(true);

    // The handler in place so far is captured, so the replacement still runs it (normally the
    // log-only one) before recording.
    const ErrorHooks::UiErrorHandler kept = ErrorHooks::uiErrorHandler();
    ErrorHooks::setUiErrorHandler([kept, cloud](const UiErrorDetails& details) {
        if (kept) {
            kept(details);
        }
        spawn(cloud->recordUiToolkitError(details), QStringLiteral("Crashlytics"));
    });
    ErrorHooks::setUncaughtErrorHandler([cloud](const QString& error, const QString& stackTrace) {
        spawn(cloud->recordError(error, stackTrace), QStringLiteral("Crashlytics"));
        return true;
    });

    co_await cloud->initializeRemoteConfig();
}
}  // namespace

QCoro::Task<> bootstrap(RootViewBuilder builder, QWidget* host, StartupServices services) {
    if (!QCoreApplication::instance()) {
        throw AppException(QStringLiteral("Start-up needs the application object"));
    }
    if (services.installCameraDelegate) {
        services.installCameraDelegate();
    }
    // Set before wiring, so errors in the rest of start-up are at least logged; the cloud step
    // later wraps it.
    ErrorHooks::setUiErrorHandler(logOnlyUiErrorHandler);
    co_await Injections::init();
    CubitBase::setObserver(std::make_shared<AppStateObserver>());
    // Before any view reads the history: nothing may claim to run that does not.
    co_await DownloadLifecycle::recoverInterrupted();
    DownloadLifecycle::installQuitHandling();

    if (services.cloud) {
        services.cloud->takeOptions();
        std::optional<QString> failure;
        try {
            co_await initializeCloud(services.cloud);
        } catch (...) {
            // Any exception type is turned into text and only logged, so start-up carries on
            // without the cloud services.
            failure = describeCurrentException();
        }
        if (failure) {
            Logger::debug(QStringLiteral("⚠️ [Firebase] Initialization failed: ") + *failure);
        }
    }

    Logger::debug(QStringLiteral("Is Debug Mode: ") +
                  (AppConfig::isDevelopment() ? QStringLiteral("true") : QStringLiteral("false")));
    for (const QString& line :
         configurationBanner(flavorName(AppConfig::flavor()), AppConfig::appName(), AppConfig::baseUrl())) {
        Logger::debug(line);
    }

    QWidget* root = co_await builder();
    if (root && host) {
        // The host's existing layout is reused, or a vertical one is made; a null root or host
        // skips placement altogether.
        auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
    }
    if (const std::optional<QString> aside = DatabaseHelper::instance().takeDamagedFileNotice()) {
        // Shown in the background over the root view, which may be null when the builder returned
        // none.
        spawn(showDamagedHistoryNotice(root, *aside), QStringLiteral("Database"));
    }
}
