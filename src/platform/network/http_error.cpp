/*
 * Renders an HttpError as text: the kind's name, then the message when it is not empty, e.g.
 * "HttpError [cancelled]: The request was cancelled."
 */
#include "platform/network/http_error.h"

QString httpErrorKindName(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::ConnectionTimeout:
            return QStringLiteral("connectionTimeout");
        case HttpErrorKind::SendTimeout:
            return QStringLiteral("sendTimeout");
        case HttpErrorKind::ReceiveTimeout:
            return QStringLiteral("receiveTimeout");
        case HttpErrorKind::BadCertificate:
            return QStringLiteral("badCertificate");
        case HttpErrorKind::BadResponse:
            return QStringLiteral("badResponse");
        case HttpErrorKind::Cancelled:
            return QStringLiteral("cancelled");
        case HttpErrorKind::ConnectionError:
            return QStringLiteral("connectionError");
        case HttpErrorKind::Unknown:
            return QStringLiteral("unknown");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("unknown");
}

QString HttpError::toString() const {
    QString text = QStringLiteral("HttpError [") + httpErrorKindName(kind) + QStringLiteral("]");
    if (!message.isEmpty()) {
        text += QStringLiteral(": ") + message;
    }
    return text;
}

// The text is rebuilt on every call, and the pointer stays valid until the next what() call on the
// same object or its destruction.
const char* HttpError::what() const noexcept {
    m_what = toString().toUtf8();
    return m_what.constData();
}
