/*
 * Turns positions, times and pixel coordinates of a trim range into one another, as free functions
 * without state that the track view and the fine-tune row both call. Every result is clamped into
 * its legal interval. When the minimum span leaves an empty interval, the move and step functions
 * return the current value instead of a clamped one.
 */
#include "infrastructure/shared/views/trim_range.h"

#include <algorithm>
#include <cmath>

namespace TrimRange {

qint64 trackTotalMs(qint64 durationMs) {
    return durationMs > 0 ? durationMs : 1;
}

double fraction(qint64 ms, qint64 totalMs) {
    if (totalMs <= 0) {
        return 0.0;
    }
    return std::clamp(double(ms) / double(totalMs), 0.0, 1.0);
}

qint64 msAtX(double x, double width, qint64 totalMs) {
    if (width <= 0 || totalMs <= 0) {
        return 0;
    }
    const double clamped = std::clamp(x, 0.0, width);
    // Example: x = 150 on a 300-wide track of 10000 ms gives 0.5 * 10000 = 5000. The outer clamp
    // still holds the result to [0, totalMs] if rounding drifts.
    return std::clamp<qint64>(std::llround(clamped / width * double(totalMs)), 0, totalMs);
}

TrimThumb pickThumb(double x, double startX, double endX) {
    return std::abs(x - startX) > std::abs(x - endX) ? TrimThumb::end : TrimThumb::start;
}

qint64 clampOrKeep(qint64 value, qint64 lo, qint64 hi) {
    return lo > hi ? value : std::clamp(value, lo, hi);
}

Move moveStart(qint64 targetMs, qint64 startMs, qint64 endMs) {
    const qint64 hi = endMs - kMinimumSpanMs;
    // The end sits under 500 ms, so no start can keep the minimum span.
    if (hi < 0) {
        return {startMs, false};
    }
    const qint64 value = std::clamp<qint64>(targetMs, 0, hi);
    // Example: end 3000 and target 2800 give hi = 2500 and value 2500, so atBound is true.
    return {value, value == 0 || value == hi};
}

Move moveEnd(qint64 targetMs, qint64 endMs, qint64 startMs, qint64 upperMs) {
    const qint64 lo = startMs + kMinimumSpanMs;
    if (lo > upperMs) {
        return {endMs, false};
    }
    const qint64 value = std::clamp<qint64>(targetMs, lo, upperMs);
    return {value, value == upperMs || value == lo};
}

qint64 stepStart(qint64 startMs, qint64 endMs, qint64 deltaMs) {
    const qint64 hi = endMs - kMinimumSpanMs;
    return hi < 0 ? startMs : std::clamp<qint64>(startMs + deltaMs, 0, hi);
}

qint64 stepEnd(qint64 startMs, qint64 endMs, qint64 deltaMs, qint64 lengthMs) {
    const qint64 lo = startMs + kMinimumSpanMs;
    // Example: start 1000, end 1400, delta -100 gives lo = 1500, so the end is raised to 1500
    // rather than lowered.
    return lo > lengthMs ? endMs : std::clamp(endMs + deltaMs, lo, lengthMs);
}

QString formatDuration(qint64 ms) {
    const qint64 totalSeconds = std::max<qint64>(0, ms) / 1000;
    // Example: 3725000 ms is 3725 s, which is 62 minutes; 62 % 60 leaves "02:05".
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

}  // namespace TrimRange
