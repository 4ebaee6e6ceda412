#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <exception>
#include <expected>
#include <optional>

#include "platform/network/http_response.h"

enum class HttpErrorKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    // A reply whose status is not 2xx; `response` holds it with its decoded body.
    BadResponse,
    Cancelled,
    ConnectionError,
    Unknown,
};

// "connectionTimeout", "sendTimeout", "receiveTimeout", "badCertificate", "badResponse",
// "cancelled", "connectionError", "unknown".
QString httpErrorKindName(HttpErrorKind kind);

// A failed request. A value: returned in an HttpResult, and throwable as it is.
class HttpError : public std::exception {
public:
    HttpError() = default;
    explicit HttpError(HttpErrorKind kind, QString message = {}) : kind(kind), message(std::move(message)) {}

    HttpErrorKind kind = HttpErrorKind::Unknown;
    QString message;                       // may be empty
    std::optional<HttpResponse> response;  // only for BadResponse
    QByteArray method;                     // the request
    QUrl url;
    QString cause;       // the underlying error, when one was reported (e.g. the socket's text)
    QString stackTrace;  // where the client reported it

    // The response's status, 0 when there is no response.
    int statusCode() const { return response ? response->statusCode : 0; }
    // "HttpError [kind]: message", for log lines.
    QString toString() const;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

using HttpResult = std::expected<HttpResponse, HttpError>;
