#pragma once

#include <optional>

#include "infrastructure/di/startup_services.h"
#include "platform/cloud/cloud_app_options.h"

// Start-up's cloud steps over the real services: the cloud app from this platform's options,
// then crash reporting and the remote configuration through their process-wide services.
class FirebaseCloudStartup : public CloudStartup {
public:
    void takeOptions() override;
    // Fails when the options are missing or not configured.
    QCoro::Task<> initializeApp() override;
    QCoro::Task<> setCrashCollectionEnabled(bool enabled) override;
    QCoro::Task<> recordUiToolkitError(UiErrorDetails details) override;
    QCoro::Task<> recordError(QString error, QString stackTrace) override;
    QCoro::Task<> initializeRemoteConfig() override;

private:
    std::optional<CloudAppOptions> m_options;
};
