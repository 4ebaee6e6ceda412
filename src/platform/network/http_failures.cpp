/*
 * Builds the HttpError values that both the in-memory and the file-download paths report, so each
 * failure gets one kind and one wording. Timeouts are named after the phase they hit. Qt's reply
 * error codes map onto a few error kinds, and the network layer's own text is kept as the cause.
 * Status errors carry the whole reply with its body decoded.
 */
#include "platform/network/http_failures.h"

#include <QStringList>

namespace {
// Whole seconds are written in seconds and anything else in milliseconds: 30000 gives "30 s" and
// 1500 gives "1500 ms". A missing limit reads as "the limit".
QString durationText(HttpTimeouts::Duration limit) {
    if (!limit) {
        return QStringLiteral("the limit");
    }
    const qint64 ms = limit->count();
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}
}  // namespace

namespace HttpFailures {
// Any phase after sending, that is receiving, is reported as a receive timeout.
HttpErrorKind timeoutKind(HttpPhase phase) {
    return phase == HttpPhase::Connecting ? HttpErrorKind::ConnectionTimeout
           : phase == HttpPhase::Sending  ? HttpErrorKind::SendTimeout
                                          : HttpErrorKind::ReceiveTimeout;
}

// The idle wording wins over the phase's wording, but the kind passed in is kept either way.
HttpError timeout(HttpErrorKind kind, HttpTimeouts::Duration limit, bool idle) {
    QString message;
    if (idle) {
        message = QStringLiteral("Nothing was sent or received for %1; the request was aborted.");
    } else if (kind == HttpErrorKind::ConnectionTimeout) {
        message = QStringLiteral("Connecting took longer than %1; the request was aborted.");
    } else if (kind == HttpErrorKind::SendTimeout) {
        message = QStringLiteral("Sending the request stalled for longer than %1; the request was aborted.");
    } else {
        message = QStringLiteral("Receiving the reply stalled for longer than %1; the request was aborted.");
    }
    return HttpError(kind, message.arg(durationText(limit)));
}

HttpError overall(HttpErrorKind kind, HttpTimeouts::Duration limit) {
    return HttpError(
        kind,
        QStringLiteral("The request took longer than %1 in all; it was aborted.").arg(durationText(limit)));
}

// The token's reason is appended when it is not empty. Without a token or a reason, the plain
// message is used.
HttpError cancelled(const std::optional<CancelToken>& token) {
    const QString reason = token ? token->reason() : QString();
    return HttpError(HttpErrorKind::Cancelled, reason.isEmpty()
                                                   ? QStringLiteral("The request was cancelled.")
                                                   : QStringLiteral("The request was cancelled: ") + reason);
}

// Takes the reply by value so its body can be decoded and then moved into the error. With status
// 404 and the phrase Not Found, the message is "The server answered with status 404 (Not Found).";
// an empty phrase drops the parentheses.
HttpError status(HttpResponse reply, const QString& cause) {
    reply.decodeBody();
    QString message = QStringLiteral("The server answered with status %1").arg(reply.statusCode);
    if (!reply.statusMessage.isEmpty()) {
        message += QStringLiteral(" (") + reply.statusMessage + QLatin1Char(')');
    }
    HttpError error(HttpErrorKind::BadResponse, message + QLatin1Char('.'));
    error.response = std::move(reply);
    error.cause = cause;
    return error;
}

// The raw text always goes into cause, whatever the code.
HttpError network(QNetworkReply::NetworkError code, const QString& text, HttpPhase phase,
                  const QList<QSslError>& sslErrors) {
    HttpError error;
    error.cause = text;
    switch (code) {
        case QNetworkReply::OperationCanceledError:
            error.kind = HttpErrorKind::Cancelled;
            error.message = QStringLiteral("The request was cancelled.");
            break;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            // The code does not say which phase ran out, so the clock's phase picks the kind.
            error.kind = timeoutKind(phase);
            error.message = QStringLiteral("The request timed out: ") + text;
            break;
        case QNetworkReply::SslHandshakeFailedError:
            // Certificate errors collected from earlier sslErrors signals make this a
            // BadCertificate that lists each reason. A handshake that fails without any is a plain
            // connection error.
            if (!sslErrors.isEmpty()) {
                QStringList reasons;
                for (const QSslError& sslError : sslErrors) {
                    reasons.append(sslError.errorString());
                }
                error.kind = HttpErrorKind::BadCertificate;
                error.message = QStringLiteral("The server's certificate was rejected: ") +
                                reasons.join(QStringLiteral("; "));
            } else {
                error.kind = HttpErrorKind::ConnectionError;
                error.message = QStringLiteral("The secure connection failed: ") + text;
            }
            break;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::UnknownProxyError:
            error.kind = HttpErrorKind::ConnectionError;
            error.message = QStringLiteral("The connection failed: ") + text;
            break;
        // Any other code keeps the network layer's text as the message itself.
        default:
            error.kind = HttpErrorKind::Unknown;
            error.message = text;
            break;
    }
    return error;
}
}  // namespace HttpFailures
