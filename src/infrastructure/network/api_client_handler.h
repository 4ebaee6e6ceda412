#pragma once

#include <memory>

#include "platform/network/http_client.h"

// Builds the client through which the app talks to the backend API: base URL from AppConfig,
// connect/send/receive time-outs of 20/30/60 seconds, and the steps JSON content type,
// request signature, request logger, in that order. Error replies keep their decoded body.
// A server that misbehaves cannot hold the app: no request takes longer than the receive
// limit in all, however its reply trickles in; a reply beyond maxReplyBytes fails; and a
// redirect to another origin is never followed, so the link, the install id and the
// signature never leave the configured backend.
class ApiClientHandler {
public:
    static constexpr std::chrono::seconds connectTimeout{20};
    static constexpr std::chrono::seconds receiveTimeout{60};
    static constexpr std::chrono::seconds sendTimeout{30};
    static constexpr std::chrono::seconds totalTimeout = receiveTimeout;
    // Far above any real resolution reply.
    static constexpr qint64 maxReplyBytes = 4 * 1024 * 1024;

    // A new, fully configured client on every call (the locator keeps the first one).
    std::shared_ptr<HttpClient> client() const;
};
