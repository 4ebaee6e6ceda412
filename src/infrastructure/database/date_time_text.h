#pragma once

#include <QDateTime>
#include <QString>

// The stored text form of a local date-time: "2024-05-01T13:45:07.123", no zone designator.
// Written with milliseconds; read back with three digits of milliseconds or six digits of
// microseconds (rows written by other builds). QDateTime keeps milliseconds, so microseconds
// beyond them are dropped on reading.
class DateTimeText {
public:
    // Local time of `value`, whatever its time spec. Throws AppException for an invalid value
    // or a year outside 0-9999, which could not be read back.
    static QString format(const QDateTime& value);
    // For log lines: never throws; "null" for an invalid value.
    static QString describe(const QDateTime& value);
    // The moment the text names in the local zone, with that moment's local offset (so date()
    // and time() read as written and it equals the same local QDateTime). Throws AppException
    // ("Invalid date format: ...") for any other text.
    static QDateTime parse(const QString& text);
};
