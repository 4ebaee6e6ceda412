/*
 * Returns "now" from an optional override function, or else from the system clock.
 */
#include "platform/core/clock.h"

namespace {
std::function<QDateTime()>& overrideClock() {
    // Being function-local, it is built on first use, even from another static's initialiser.
    static std::function<QDateTime()> clock;
    return clock;
}
}  // namespace

QDateTime Clock::now() {
    auto& clock = overrideClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

qint64 Clock::nowMs() {
    return now().toMSecsSinceEpoch();
}

void Clock::setOverride(std::function<QDateTime()> clock) {
    overrideClock() = std::move(clock);
}
