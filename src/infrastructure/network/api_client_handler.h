#pragma once

#include <memory>

#include "platform/network/http_client.h"

// Builds the client through which the app talks to the backend API: base URL from AppConfig,
// connect/send/receive time-outs of 20/30/60 seconds, and the steps JSON content type,
// request signature, request logger, in that order. Error replies keep their decoded body.
class ApiClientHandler {
public:
    static constexpr std::chrono::seconds connectTimeout{20};
    static constexpr std::chrono::seconds receiveTimeout{60};
    static constexpr std::chrono::seconds sendTimeout{30};

    // A new, fully configured client on every call (the locator keeps the first one).
    std::shared_ptr<HttpClient> client() const;
};
