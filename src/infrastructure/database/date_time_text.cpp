/*
 * Converts local date-times to and from their fixed-width stored text without Qt's general
 * formatter or parser. format writes each field's digits into a preallocated 23-character string.
 * parse checks the length and the separator positions, then reads each field at its fixed offset.
 * It rebuilds the value with a UTC offset taken from a per-thread cache keyed by hour.
 */
#include "infrastructure/database/date_time_text.h"

#include <array>

#include "platform/core/app_exception.h"

namespace {
// Fills the field right to left, one digit per step, and then moves `out` past it; month 5 at
// width 2 becomes "05".
void putDigits(QChar*& out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

// Reads `width` decimal digits at `at`; -1 when any is not a digit.
int readDigits(const QString& text, qsizetype at, int width) {
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char16_t c = text.at(at + i).unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The local zone's offset from UTC at the start of the given hour. Building a local
// QDateTime asks the C library (mktime) every time, which dominated reading a long history;
// zone changes happen on the hour, so one answer per hour serves every time within it.
int localOffsetAt(const QDate& date, int hour) {
    struct Entry {
        qint64 key = -1;
        int offset = 0;
    };
    // thread_local gives each thread its own 64 slots, so no lock is needed; two hours that land
    // in the same slot simply recompute.
    thread_local std::array<Entry, 64> cache;
    // Hours counted from the Julian day epoch: day 2460432 at hour 13 gives 2460432 * 24 + 13 =
    // 59050381, which lands in slot 59050381 % 64 = 13.
    const qint64 key = date.toJulianDay() * 24 + hour;
    Entry& entry = cache[static_cast<size_t>(key) % cache.size()];
    if (entry.key != key) {
        // Only a miss builds a local QDateTime, which is the costly call.
        entry.offset = QDateTime(date, QTime(hour, 0), Qt::LocalTime).offsetFromUtc();
        entry.key = key;
    }
    return entry.offset;
}

[[noreturn]] void invalid(const QString& text) {
    throw AppException(QStringLiteral("Invalid date format: ") + text);
}
}  // namespace

QString DateTimeText::format(const QDateTime& value) {
    const QDateTime local = value.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // The year check uses the local year, so the four-digit field always holds the whole year.
    if (!value.isValid() || date.year() < 0 || date.year() > 9999) {
        throw AppException(QStringLiteral("Cannot store the date-time ") + describe(value));
    }
    // Exactly 23 characters: 17 digits (4+2+2+2+2+2+3) and 6 separators.
    QString text(23, Qt::Uninitialized);
    QChar* out = text.data();
    putDigits(out, date.year(), 4);
    *out++ = u'-';
    putDigits(out, date.month(), 2);
    *out++ = u'-';
    putDigits(out, date.day(), 2);
    *out++ = u'T';
    putDigits(out, time.hour(), 2);
    *out++ = u':';
    putDigits(out, time.minute(), 2);
    *out++ = u':';
    putDigits(out, time.second(), 2);
    *out++ = u'.';
    putDigits(out, time.msec(), 3);
    return text;
}

QString DateTimeText::describe(const QDateTime& value) {
    if (!value.isValid()) {
        return QStringLiteral("null");
    }
    return value.toLocalTime().toString(Qt::ISODateWithMs);
}

QDateTime DateTimeText::parse(const QString& text) {
    // yyyy-MM-ddTHH:mm:ss.fff or yyyy-MM-ddTHH:mm:ss.ffffff
    if (text.size() != 23 && text.size() != 26) {
        invalid(text);
    }
    // These fixed separator offsets give every field a known start, so each field is read at its
    // offset without searching.
    if (text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':' ||
        text.at(16) != u':' || text.at(19) != u'.') {
        invalid(text);
    }
    const int year = readDigits(text, 0, 4);
    const int month = readDigits(text, 5, 2);
    const int day = readDigits(text, 8, 2);
    const int hour = readDigits(text, 11, 2);
    const int minute = readDigits(text, 14, 2);
    const int second = readDigits(text, 17, 2);
    const int millis = readDigits(text, 20, 3);
    // The three microsecond digits must still be digits, but their value is discarded.
    const int micros = text.size() == 26 ? readDigits(text, 23, 3) : 0;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || millis < 0 ||
        micros < 0) {
        invalid(text);
    }
    // QDate and QTime reject fields that pass the digit checks but are out of range, such as month
    // 13, February 30 or hour 24.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millis);
    if (!date.isValid() || !time.isValid()) {
        invalid(text);
    }
    // A fixed offset from the hour cache replaces a Qt::LocalTime construction for every row; the
    // cache is keyed by the hour of the text.
    return QDateTime(date, time, Qt::OffsetFromUTC, localOffsetAt(date, hour));
}
