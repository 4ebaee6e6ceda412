/*
 * Typed readers over one result value that turn a wrong kind into an AppException naming the
 * column, so a malformed row fails with a message instead of reading as empty or zero.
 */
#include "infrastructure/database/sql_cell.h"

#include "platform/core/app_exception.h"

QString SqlCell::requiredText(QLatin1String column) const {
    if (kind == Kind::Null) {
        throw AppException(QStringLiteral("Missing value for column \"") + column + QStringLiteral("\""));
    }
    // An integer, real or blob fails here; no conversion to text is tried.
    if (kind != Kind::Text) {
        throw AppException(QStringLiteral("Column \"") + column + QStringLiteral("\" does not hold text"));
    }
    return text;
}

std::optional<QString> SqlCell::optionalText(QLatin1String column) const {
    if (kind == Kind::Null) {
        return std::nullopt;
    }
    // A present value must still be text, so optionalText throws for a number.
    return requiredText(column);
}

qint64 SqlCell::integerOr(QLatin1String column, qint64 fallback) const {
    if (kind == Kind::Null) {
        return fallback;
    }
    // A real such as 3.0, or a number stored as text, is rejected rather than converted.
    if (kind != Kind::Integer) {
        throw AppException(QStringLiteral("Column \"") + column +
                           QStringLiteral("\" does not hold an integer"));
    }
    return integer;
}

std::optional<QString> SqlCell::textIfAny() const {
    return kind == Kind::Text ? std::optional(text) : std::nullopt;
}
