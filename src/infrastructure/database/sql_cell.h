#pragma once

#include <QLatin1String>
#include <QString>
#include <optional>

// One value of a result row as record readers see it. A missing column reads as Null.
struct SqlCell {
    enum class Kind { Null, Integer, Real, Text, Blob };

    Kind kind = Kind::Null;
    qint64 integer = 0;
    QString text;

    // Typed readers for record building; they throw AppException naming the column.
    QString requiredText(QLatin1String column) const;
    std::optional<QString> optionalText(QLatin1String column) const;
    // NULL reads as `fallback`.
    qint64 integerOr(QLatin1String column, qint64 fallback) const;
    // The text when the value is text, else nothing (never throws).
    std::optional<QString> textIfAny() const;
};
