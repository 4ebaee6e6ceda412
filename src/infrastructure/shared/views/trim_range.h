#pragma once

#include <QString>
#include <QtGlobal>

// Which handle of a trim track a drag moves.
enum class TrimThumb { none, start, end };

// The arithmetic of a kept range [start, end] in whole milliseconds, shared by both editors'
// trim tracks and fine-tune rows. Every move keeps start >= 0, end <= the length and the span
// at kMinimumSpanMs or more. A medium shorter than the minimum span has no legal move: its
// bounds cross, and the range then stays as it is instead of jumping.
namespace TrimRange {
inline constexpr qint64 kMinimumSpanMs = 500;
inline constexpr qint64 kFineStepMs = 100;

// The length the track measures against: the duration, or 1 while none is known.
qint64 trackTotalMs(qint64 durationMs);
// clamp(ms / totalMs, 0, 1).
double fraction(qint64 ms, qint64 totalMs);
// The time under x on a track `width` wide: round(clamp(x, 0, W) / W * T), halves away from zero.
qint64 msAtX(double x, double width, qint64 totalMs);
// The handle a drag starting at x takes: the nearer one, the start handle on a tie.
TrimThumb pickThumb(double x, double startX, double endX);

struct Move {
    qint64 value = 0;
    bool atBound = false;  // landed on one of its bounds (the drag's light impact)
};
// The start moved towards `targetMs`: clamp(target, 0, end - 500).
Move moveStart(qint64 targetMs, qint64 startMs, qint64 endMs);
// The end moved towards `targetMs`: clamp(target, start + 500, upper).
Move moveEnd(qint64 targetMs, qint64 endMs, qint64 startMs, qint64 upperMs);
// clamp(value, lo, hi), or `value` unchanged when lo > hi.
qint64 clampOrKeep(qint64 value, qint64 lo, qint64 hi);

// One fine-tune step of `deltaMs` (the length not raised to 1).
qint64 stepStart(qint64 startMs, qint64 endMs, qint64 deltaMs);
qint64 stepEnd(qint64 startMs, qint64 endMs, qint64 deltaMs, qint64 lengthMs);

// MM:SS: minutes within the hour and seconds within the minute; fractions cut off.
QString formatDuration(qint64 ms);
}  // namespace TrimRange
