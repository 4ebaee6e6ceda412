/*
 * Turns a failure name into a request and options that make the transport fail that way. `other`
 * is touched only for the two stall cases.
 */
#include "support/transport_failures.h"

#include <chrono>

#include "support/test_http_server.h"

using namespace std::chrono_literals;

std::optional<bool> setUpTransportFailure(const QString& setup, TestHttpServer& other, HttpOptions& options,
                                          HttpRequest& request) {
    if (setup == QLatin1String("refused")) {
        // No timeout is set here, because a refused connection on loopback fails at once.
        request.path = QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::closedPort());
        return true;
    }
    if (setup == QLatin1String("connect-stall")) {
        const bool listening = other.listenStalled();
        options.timeouts.connect = 300ms;
        request.path = other.url(QStringLiteral("/"));
        return listening;
    }
    if (setup == QLatin1String("send-stall")) {
        other.setSilent(true);
        const bool listening = other.listen();
        options.timeouts.send = 300ms;
        request.method = "POST";
        request.path = other.url(QStringLiteral("/upload"));
        // 64 MiB outgrows the socket buffers of a server that never reads, so the send timeout is
        // what ends the upload.
        request.data = QByteArray(64 * 1024 * 1024, 'u');
        return listening;
    }
    return std::nullopt;
}
