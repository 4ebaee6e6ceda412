#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include "platform/core/cancel_token.h"
#include "platform/network/http_headers.h"

// Time limits of one request. An unset limit means none.
// - connect: until the connection is up (TCP, and TLS for https);
// - send: longest pause while the request body goes out;
// - receive: longest wait for the reply and longest pause between its chunks;
// - transfer: longest pause of any kind, whatever the phase. It guards requests that
//   have no other limit (a stuck reply must still end), and is reported as the
//   timeout of the phase it hit;
// - total: longest the whole exchange may take, redirects included, however steadily the
//   bytes arrive (a reply that trickles re-arms every other limit). Reported as the timeout
//   of the phase it hit.
struct HttpTimeouts {
    using Duration = std::optional<std::chrono::milliseconds>;
    Duration connect;
    Duration send;
    Duration receive;
    Duration transfer = std::chrono::milliseconds(120'000);
    Duration total;

    bool operator==(const HttpTimeouts&) const = default;
};

struct HttpRequest {
    QByteArray method = "GET";
    // An absolute URL, or a path appended as text to `baseUrl`.
    QString path;
    QList<QPair<QString, QString>> queryParameters;
    HttpHeaders headers;
    // A JSON body (sent compact, as "application/json" unless the headers name another
    // content type). When undefined, `data` is sent as it is.
    QJsonValue json = QJsonValue(QJsonValue::Undefined);
    QByteArray data;
    std::optional<CancelToken> cancelToken;
    // Unset: the client's own. The client fills these in before its interceptors run.
    QString baseUrl;
    std::optional<HttpTimeouts> timeouts;
    // For a reply kept in memory (send): a body larger than this fails as BadResponse, as soon
    // as it is announced or received. Unset: no limit.
    std::optional<qint64> maxBodyBytes;
    // For a reply kept in memory (send): only the first this many bytes of the body are wanted.
    // Once they are in, the reply is aborted (the rest is never read, whatever its size) and
    // the request ends as the whole reply would have, with those bytes as its body. Unset: the
    // whole body. A body this short or shorter ends as usual.
    std::optional<qint64> bodyHeadBytes;
    // For a reply kept in memory (send): a redirect to another origin (scheme, host, port) is
    // not followed; the request fails as Unknown and nothing is sent there.
    bool sameOriginRedirectsOnly = false;

    // The full URL: base URL, path and query parameters together.
    QUrl uri() const;
    // The bytes of the body as they go out.
    QByteArray encodedBody() const;
    bool hasBody() const { return !json.isUndefined() || !data.isEmpty(); }
};

// Joins a base URL and a path as text: "http://h/api" + "/x" is "http://h/api/x" (a
// URL resolution would drop "api"). A path that carries a scheme is taken as it is.
QString joinUrl(const QString& baseUrl, const QString& path);
