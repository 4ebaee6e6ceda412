/*
 * Forwards analytics events to a client taken once, when the service is built. When taking the
 * client throws, the service keeps no client for its whole life and drops every event without a
 * word. One process-wide slot holds the service: instance() fills it on first use unless
 * setInstance already put another there. logEvent logs a failed event and does not rethrow it, so
 * a caller's await never fails because of analytics.
 */
#include "infrastructure/service/firebase_analytics_service.h"

#include "platform/cloud/cloud_analytics.h"
#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"

namespace {
std::shared_ptr<AnalyticsService>& current() {
    static std::shared_ptr<AnalyticsService> service;
    return service;
}
}  // namespace

FirebaseAnalyticsService::FirebaseAnalyticsService(ClientProvider clientProvider) {
    if (!clientProvider) {
        clientProvider = [] { return std::static_pointer_cast<AnalyticsClient>(CloudAnalytics::instance()); };
    }
    // The provider's failure is logged and leaves m_client null, so isEnabled answers false from
    // then on.
    try {
        m_client = clientProvider();
    } catch (...) {
        Logger::error(
            QStringLiteral("⚠️ [Analytics] Firebase not initialized, analytics will be disabled: ") +
            describeCurrentException());
    }
}

AnalyticsService& FirebaseAnalyticsService::instance() {
    auto& service = current();
    if (!service) {
        service = std::make_shared<FirebaseAnalyticsService>();
    }
    return *service;
}

void FirebaseAnalyticsService::setInstance(std::shared_ptr<AnalyticsService> service) {
    current() = std::move(service);
}

QCoro::Task<> FirebaseAnalyticsService::logEvent(QString name, QVariantMap parameters) {
    // The local copy holds its own reference to the client until the await below has finished.
    const std::shared_ptr<AnalyticsClient> client = m_client;
    if (!client) {
        co_return;
    }
    try {
        co_await client->logEvent(name, std::move(parameters));
        Logger::debug(QStringLiteral("📊 [Analytics] Event logged: ") + name);
    } catch (...) {
        Logger::error(QStringLiteral("❌ [Analytics] Error logging event ") + name + QStringLiteral(": ") +
                      describeCurrentException());
    }
}
