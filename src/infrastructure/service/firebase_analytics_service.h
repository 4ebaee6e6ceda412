#pragma once

#include <functional>
#include <memory>

#include "infrastructure/service/analytics_service.h"
#include "platform/cloud/analytics_client.h"

// Analytics through the cloud app's analytics client. Without a cloud app the service stays
// disabled for the whole process and drops events silently.
class FirebaseAnalyticsService : public AnalyticsService {
public:
    using ClientProvider = std::function<std::shared_ptr<AnalyticsClient>()>;

    // Takes the client at once; `clientProvider` defaults to the cloud app's.
    explicit FirebaseAnalyticsService(ClientProvider clientProvider = {});

    static AnalyticsService& instance();
    static void setInstance(std::shared_ptr<AnalyticsService> service);

    QCoro::Task<> logEvent(QString name, QVariantMap parameters = {}) override;
    bool isEnabled() const { return m_client != nullptr; }

private:
    std::shared_ptr<AnalyticsClient> m_client;
};
