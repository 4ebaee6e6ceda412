#pragma once

#include <QDateTime>
#include <functional>

// The one source of "now", so tests can pin time.
class Clock {
public:
    static QDateTime now();
    static qint64 nowMs();
    // Installs a fixed or scripted clock; an empty function restores the real one.
    static void setOverride(std::function<QDateTime()> clock);
};
