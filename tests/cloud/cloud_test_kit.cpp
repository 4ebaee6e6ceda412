/*
 * Builds shared fixtures for the cloud tests: a full set of app options, and endpoints that point
 * the remote config, analytics and crash-report URLs at paths on a local TestHttpServer. startApp
 * deletes any existing default app and then waits until a new one, built from these options,
 * finishes initializing. The poll interval defaults to zero unless a test passes one.
 */
#include "cloud_test_kit.h"

#include "support/test_http_server.h"
#include "support/wait_for_task.h"

namespace CloudTestKit {
CloudAppOptions configuredOptions() {
    CloudAppOptions options;
    options.apiKey = QStringLiteral("test-api-key");
    options.appId = QStringLiteral("1:123:desktop:abc");
    options.messagingSenderId = QStringLiteral("123");
    options.projectId = QStringLiteral("klipvane-test");
    options.storageBucket = QStringLiteral("klipvane-test.appspot.example");
    options.bundleId = QStringLiteral("app.klipvane.test");
    return options;
}

CloudEndpoints endpoints(const TestHttpServer& server, std::chrono::milliseconds poll) {
    CloudEndpoints endpoints;
    endpoints.remoteConfigUrl = QUrl(server.url(QStringLiteral("/config")));
    endpoints.analyticsUrl = QUrl(server.url(QStringLiteral("/events")));
    endpoints.crashReportsUrl = QUrl(server.url(QStringLiteral("/crashes")));
    endpoints.realtimePollInterval = poll;
    return endpoints;
}

std::shared_ptr<CloudApp> startApp(const CloudEndpoints& endpoints) {
    CloudApp::deleteDefaultApp();
    return TestTasks::waitFor(CloudApp::initializeApp(configuredOptions(), endpoints));
}
}  // namespace CloudTestKit
