#pragma once

#include <functional>
#include <memory>

#include "infrastructure/service/crash_reporting_service.h"
#include "platform/cloud/crash_reporting_client.h"

// Crash reports through the cloud app's crash-reporting client. Without a cloud app every
// operation does nothing for the whole process.
class FirebaseCrashlyticsService : public CrashReportingService {
public:
    using ClientProvider = std::function<std::shared_ptr<CrashReportingClient>()>;

    // Takes the client at once; `clientProvider` defaults to the cloud app's.
    explicit FirebaseCrashlyticsService(ClientProvider clientProvider = {});

    static CrashReportingService& instance();
    static void setInstance(std::shared_ptr<CrashReportingService> service);

    QCoro::Task<> setCollectionEnabled(bool enabled) override;
    QCoro::Task<> recordError(QString error, QString stackTrace) override;
    QCoro::Task<> recordUiToolkitError(UiErrorDetails details) override;
    bool isEnabled() const { return m_client != nullptr; }

private:
    std::shared_ptr<CrashReportingClient> m_client;
};
