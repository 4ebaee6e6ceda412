/*
 * Passes crash-reporting calls to a client taken once, when the service is built, or does nothing
 * when no client could be taken. One process-wide slot holds the service: instance() fills it on
 * first use unless setInstance installed another. Each of the three operations first copies the
 * client pointer, returns at once when it is null, and then awaits the client. Any exception from
 * the client is logged and swallowed, so these calls never fail their caller.
 */
#include "infrastructure/service/firebase_crashlytics_service.h"

#include "platform/cloud/cloud_crash_reporting.h"
#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"

namespace {
std::shared_ptr<CrashReportingService>& current() {
    static std::shared_ptr<CrashReportingService> service;
    return service;
}
}  // namespace

FirebaseCrashlyticsService::FirebaseCrashlyticsService(ClientProvider clientProvider) {
    if (!clientProvider) {
        clientProvider = [] {
            return std::static_pointer_cast<CrashReportingClient>(CloudCrashReporting::instance());
        };
    }
    // When the provider throws, m_client stays null, and every operation below returns before
    // reaching the client.
    try {
        m_client = clientProvider();
    } catch (...) {
        Logger::error(
            QStringLiteral(
                "⚠️ [Crashlytics] Firebase not initialized, crash reporting will be disabled: ") +
            describeCurrentException());
    }
}

CrashReportingService& FirebaseCrashlyticsService::instance() {
    auto& service = current();
    if (!service) {
        service = std::make_shared<FirebaseCrashlyticsService>();
    }
    return *service;
}

void FirebaseCrashlyticsService::setInstance(std::shared_ptr<CrashReportingService> service) {
    current() = std::move(service);
}

QCoro::Task<> FirebaseCrashlyticsService::setCollectionEnabled(bool enabled) {
    // The local copy keeps the client alive across the suspension, whatever happens to m_client
    // meanwhile.
    const std::shared_ptr<CrashReportingClient> client = m_client;
    if (!client) {
        co_return;
    }
    try {
        co_await client->setCrashlyticsCollectionEnabled(enabled);
        Logger::debug(QStringLiteral("🛡️ [Crashlytics] Collection enabled: ") +
                      (enabled ? QStringLiteral("true") : QStringLiteral("false")));
    } catch (...) {
        Logger::error(QStringLiteral("❌ [Crashlytics] Error setting collection enabled: ") +
                      describeCurrentException());
    }
}

QCoro::Task<> FirebaseCrashlyticsService::recordError(QString error, QString stackTrace) {
    const std::shared_ptr<CrashReportingClient> client = m_client;
    if (!client) {
        co_return;
    }
    try {
        // The strings are moved in because this call is their last use.
        co_await client->recordError(std::move(error), std::move(stackTrace), true);
    } catch (...) {
        // A failure to report an error is itself only logged; rethrowing it here could turn error
        // reporting into a new error.
        Logger::error(QStringLiteral("❌ [Crashlytics] Error recording error: ") + describeCurrentException());
    }
}

QCoro::Task<> FirebaseCrashlyticsService::recordUiToolkitError(UiErrorDetails details) {
    const std::shared_ptr<CrashReportingClient> client = m_client;
    if (!client) {
        co_return;
    }
    try {
        // The details are sent as three separate fields: exception, stack trace and context.
        co_await client->recordUiError(details.exception, details.stackTrace, details.context, true);
    } catch (...) {
        Logger::error(QStringLiteral("❌ [Crashlytics] Error recording UI error: ") +
                      describeCurrentException());
    }
}
