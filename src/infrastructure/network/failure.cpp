/*
 * Formats a failure as text for logs and builds a server failure from an error body.
 */
#include "infrastructure/network/failure.h"

#include "infrastructure/network/json_reader.h"

QString Failure::toString() const {
    switch (m_kind) {
        case Kind::server:
            return QStringLiteral("ServerFailure(") + m_message + QLatin1Char(')');
        case Kind::network:
            return QStringLiteral("NetworkFailure(") + m_message + QLatin1Char(')');
        case Kind::timeout:
            return QStringLiteral("TimeoutFailure(") + m_message + QLatin1Char(')');
    }
    // Reached only for a kind outside the enum; the bare message is returned.
    return m_message;
}

ServerFailure ServerFailure::fromJson(const QJsonObject& json) {
    // A missing, null or non-string "message" makes the reader throw JsonFormatError.
    return ServerFailure(JsonReader(json).requiredString(QStringLiteral("message")));
}
