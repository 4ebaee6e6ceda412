#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "platform/cloud/cloud_app_options.h"
#include "platform/cloud/cloud_endpoints.h"
#include "platform/network/http_headers.h"

class CloudRemoteConfig;
class CloudAnalytics;
class CloudCrashReporting;

// The process's connection to its cloud project. It exists only once initializeApp has
// accepted the options; the service clients hang off it and are created on first use.
class CloudApp : public std::enable_shared_from_this<CloudApp> {
public:
    // Creates the default app. Fails with "[core/not-configured]" when a required option is
    // missing, and with "[core/duplicate-app]" when a default app with other options exists
    // (the same options give back the existing app). Endpoints default to the run-time settings.
    static QCoro::Task<std::shared_ptr<CloudApp>> initializeApp(CloudAppOptions options,
                                                                std::optional<CloudEndpoints> endpoints = {});
    // Fails with "[core/no-app]" before initializeApp has succeeded.
    static std::shared_ptr<CloudApp> defaultApp();
    static bool hasDefaultApp();
    // Forgets the default app and its clients (tests).
    static void deleteDefaultApp();

    const CloudAppOptions& options() const { return m_options; }
    const CloudEndpoints& endpoints() const { return m_endpoints; }
    // This project's folder below the application data folder; created when missing.
    QString dataDir() const;
    // Identifies the app to the project's endpoints. Never logged.
    HttpHeaders requestHeaders() const;

    std::shared_ptr<CloudRemoteConfig> remoteConfig();
    std::shared_ptr<CloudAnalytics> analytics();
    std::shared_ptr<CloudCrashReporting> crashReporting();

private:
    CloudApp(CloudAppOptions options, CloudEndpoints endpoints);

    CloudAppOptions m_options;
    CloudEndpoints m_endpoints;
    std::shared_ptr<CloudRemoteConfig> m_remoteConfig;
    std::shared_ptr<CloudAnalytics> m_analytics;
    std::shared_ptr<CloudCrashReporting> m_crashReporting;
};
