#pragma once

#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <optional>

#include "platform/network/http_error.h"
#include "platform/network/http_request.h"

// Where a request stood when it failed; timeouts are reported as that phase's.
enum class HttpPhase { Connecting, Sending, Receiving };

// The errors every request path reports, with the same kinds and texts whichever path
// carried the request.
namespace HttpFailures {
// A time limit ran out; `idle` when it was the inactivity guard.
HttpError timeout(HttpErrorKind kind, HttpTimeouts::Duration limit, bool idle);
// The whole exchange took longer than `limit`: a timeout of `kind` (the phase it hit).
HttpError overall(HttpErrorKind kind, HttpTimeouts::Duration limit);
// A failure of the connection or the protocol, with the network layer's own text.
HttpError network(QNetworkReply::NetworkError code, const QString& text, HttpPhase phase,
                  const QList<QSslError>& sslErrors);
HttpError cancelled(const std::optional<CancelToken>& token);
// A reply outside 2xx: BadResponse carrying the reply (its body decoded).
HttpError status(HttpResponse reply, const QString& cause = {});
// The error kind a timeout in `phase` is reported as.
HttpErrorKind timeoutKind(HttpPhase phase);
}  // namespace HttpFailures
