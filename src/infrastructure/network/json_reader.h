#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// A value in a JSON reply that is missing or has the wrong type.
class JsonFormatError : public std::runtime_error {
public:
    JsonFormatError(const QString& key, const QString& reason);
    const QString& key() const { return m_key; }

private:
    QString m_key;
};

// Strict, typed reads of one JSON object. "optional" reads treat a missing key and null alike;
// a present value of another type throws JsonFormatError, as does a missing required value.
// Whole numbers are taken as sent; other numbers lose their fraction (towards zero).
class JsonReader {
public:
    explicit JsonReader(const QJsonObject& object) : m_object(object) {}

    QString requiredString(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;
    qint64 requiredInt(const QString& key) const;
    std::optional<qint64> optionalInt(const QString& key) const;
    std::optional<double> optionalDouble(const QString& key) const;
    // As the reads above, but a number below 0 or above `max` reads as absent: a length or
    // count that no real item has is unknown, never shown or stored as a wrapped figure.
    std::optional<qint64> optionalIntWithin(const QString& key, qint64 max) const;
    std::optional<double> optionalDoubleWithin(const QString& key, double max) const;
    QJsonObject requiredObject(const QString& key) const;
    // An array whose every element is an object; absent or null gives no list.
    std::optional<QList<QJsonObject>> optionalObjectList(const QString& key) const;

    // The number as an integer: whole numbers as they are, fractions dropped, values beyond the
    // 64-bit range clamped to it. Throws JsonFormatError when `value` is not a number.
    static qint64 toInt(const QJsonValue& value, const QString& key);

private:
    QJsonValue present(const QString& key) const;  // undefined for a missing or null value

    QJsonObject m_object;
};
