/*
 * Implements start-up's cloud steps by passing each one to the process-wide crash-reporting or
 * remote-configuration service. takeOptions must run before initializeApp, because initializeApp
 * reads the options that takeOptions stored and fails without them.
 */
#include "infrastructure/di/firebase_cloud_startup.h"

#include "firebase_options.h"
#include "infrastructure/service/firebase_crashlytics_service.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_exception.h"

void FirebaseCloudStartup::takeOptions() {
    m_options = DefaultFirebaseOptions::currentPlatformOrNull();
}

QCoro::Task<> FirebaseCloudStartup::initializeApp() {
    // A platform with no options leaves the optional empty, so start-up gets a CloudException with
    // code "no-options" and never calls into the cloud app.
    if (!m_options) {
        throw CloudException(QStringLiteral("core"), QStringLiteral("no-options"),
                             QStringLiteral("There are no cloud options for this platform."));
    }
    co_await CloudApp::initializeApp(*m_options);
}

QCoro::Task<> FirebaseCloudStartup::setCrashCollectionEnabled(bool enabled) {
    // The call is awaited, so a failure of the service reaches start-up's guarded block.
    co_await FirebaseCrashlyticsService::instance().setCollectionEnabled(enabled);
}

QCoro::Task<> FirebaseCloudStartup::recordUiToolkitError(UiErrorDetails details) {
    co_await FirebaseCrashlyticsService::instance().recordUiToolkitError(std::move(details));
}

QCoro::Task<> FirebaseCloudStartup::recordError(QString error, QString stackTrace) {
    co_await FirebaseCrashlyticsService::instance().recordError(std::move(error), std::move(stackTrace));
}

QCoro::Task<> FirebaseCloudStartup::initializeRemoteConfig() {
    co_await FirebaseRemoteConfigService::instance().initialize();
}
