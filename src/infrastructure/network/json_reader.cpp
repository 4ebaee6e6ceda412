/*
 * Reads typed values from one JSON object. Every read goes through present(), which turns null
 * into undefined so that missing and null are handled as one case. A failed read throws
 * JsonFormatError with the key and a reason such as "missing" or "not a string". The integer reads
 * share toInt, and the "Within" reads add a range check on top of the optional reads.
 */
#include "infrastructure/network/json_reader.h"

#include <QVariant>
#include <cmath>
#include <limits>

// The message reads, for example, JSON value "title": missing; the key is also kept separately for
// callers.
JsonFormatError::JsonFormatError(const QString& key, const QString& reason)
    : std::runtime_error(
          (QStringLiteral("JSON value \"") + key + QStringLiteral("\": ") + reason).toStdString()),
      m_key(key) {}

QJsonValue JsonReader::present(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    // QJsonObject::value already gives undefined for a missing key; mapping null to undefined as
    // well lets each read test a single state.
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

// Null and missing both report "missing"; any other non-string type reports "not a string".
QString JsonReader::requiredString(const QString& key) const {
    const QJsonValue value = present(key);
    if (!value.isString()) {
        throw JsonFormatError(
            key, value.isUndefined() ? QStringLiteral("missing") : QStringLiteral("not a string"));
    }
    return value.toString();
}

std::optional<QString> JsonReader::optionalString(const QString& key) const {
    const QJsonValue value = present(key);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw JsonFormatError(key, QStringLiteral("not a string"));
    }
    return value.toString();
}

qint64 JsonReader::toInt(const QJsonValue& value, const QString& key) {
    if (!value.isDouble()) {
        throw JsonFormatError(key, QStringLiteral("not a number"));
    }
    const QVariant variant = value.toVariant();
    // A whole number that Qt holds as a 64-bit integer is returned exactly, without going through
    // double, which cannot hold every integer above 2^53.
    if (variant.typeId() == QMetaType::LongLong) {
        return variant.toLongLong();
    }
    // Other numbers are cut towards zero; for example, 2.9 gives 2 and -2.9 gives -2.
    const double number = std::trunc(value.toDouble());
    if (std::isnan(number)) {
        throw JsonFormatError(key, QStringLiteral("not a number"));
    }
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // Values out of range are clamped instead of cast, because converting a double outside the
    // qint64 range is undefined; for example, 1e19 reads as the largest qint64.
    if (number >= limit) {
        return std::numeric_limits<qint64>::max();
    }
    if (number < -limit) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(number);
}

qint64 JsonReader::requiredInt(const QString& key) const {
    const QJsonValue value = present(key);
    // A missing or null value throws here; a present value that is not a number throws in toInt.
    if (value.isUndefined()) {
        throw JsonFormatError(key, QStringLiteral("missing"));
    }
    return toInt(value, key);
}

std::optional<qint64> JsonReader::optionalInt(const QString& key) const {
    const QJsonValue value = present(key);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    return toInt(value, key);
}

std::optional<double> JsonReader::optionalDouble(const QString& key) const {
    const QJsonValue value = present(key);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isDouble()) {
        throw JsonFormatError(key, QStringLiteral("not a number"));
    }
    return value.toDouble();
}

std::optional<qint64> JsonReader::optionalIntWithin(const QString& key, qint64 max) const {
    const std::optional<qint64> value = optionalInt(key);
    // With max 100, for example, -1 and 101 read as absent while 0 and 100 are kept; a value of
    // the wrong type still throws from optionalInt.
    if (value && (*value < 0 || *value > max)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> JsonReader::optionalDoubleWithin(const QString& key, double max) const {
    const std::optional<double> value = optionalDouble(key);
    if (value && !(*value >= 0 && *value <= max)) {  // NaN is out, too
        return std::nullopt;
    }
    return value;
}

QJsonObject JsonReader::requiredObject(const QString& key) const {
    const QJsonValue value = present(key);
    if (!value.isObject()) {
        throw JsonFormatError(
            key, value.isUndefined() ? QStringLiteral("missing") : QStringLiteral("not an object"));
    }
    return value.toObject();
}

std::optional<QList<QJsonObject>> JsonReader::optionalObjectList(const QString& key) const {
    const QJsonValue value = present(key);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isArray()) {
        throw JsonFormatError(key, QStringLiteral("not an array"));
    }
    QList<QJsonObject> objects;
    // A single non-object element rejects the whole list rather than being skipped; an empty array
    // gives an empty list, not nullopt.
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) {
            throw JsonFormatError(key, QStringLiteral("an element is not an object"));
        }
        objects.append(element.toObject());
    }
    return objects;
}
