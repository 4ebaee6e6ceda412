#pragma once

#include <QString>
#include <chrono>

#include "platform/cloud/cloud_app.h"

class TestHttpServer;

// Options that satisfy the cloud app, and endpoints on the test server.
namespace CloudTestKit {
CloudAppOptions configuredOptions();
CloudEndpoints endpoints(const TestHttpServer& server,
                         std::chrono::milliseconds poll = std::chrono::milliseconds(0));
// Creates the default app (replacing any) and waits for it.
std::shared_ptr<CloudApp> startApp(const CloudEndpoints& endpoints);
}  // namespace CloudTestKit
