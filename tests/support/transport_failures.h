#pragma once

#include <QString>
#include <optional>

#include "platform/network/http_client.h"
#include "platform/network/http_request.h"

class TestHttpServer;

// The transport failures every HTTP path must report the same way, set up on `request` and
// `options`: "refused" (nobody listens on the port), "connect-stall" (a server that never
// accepts) and "send-stall" (a server that never reads a 64 MiB upload), each with a 300 ms
// limit where one applies. `other` serves the stalls and must outlive the request.
// Nothing when `setup` names none of them; false when `other` could not listen.
std::optional<bool> setUpTransportFailure(const QString& setup, TestHttpServer& other, HttpOptions& options,
                                          HttpRequest& request);
