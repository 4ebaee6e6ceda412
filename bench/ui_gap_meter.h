#pragma once

// How long the UI event loop goes without serving a 1 ms timer while a bench runs, and how much
// of each gap the loop's own thread spent on a CPU: a gap with little CPU time is the machine's
// load (or a lock) keeping the thread waiting; a gap the thread spent busy is our own work.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

class UiGapMeter {
public:
    struct Gap {
        double endMs = 0;       // since start()
        double monotonicS = 0;  // CLOCK_MONOTONIC at its end, to line it up with perf or strace
        double gapMs = 0;
        double busyMs = 0;  // the loop thread's CPU time within the gap
    };
    static constexpr double kLongGapMs = 33;

    UiGapMeter() {
        m_ticker.setInterval(1);
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        m_longestGapMs = m_longestBusyMs = 0;
        m_longGaps.clear();
        m_sinceStart.start();
        m_sinceTick.start();
        m_cpuAtTick = threadCpuMs();
        m_ticker.start();
    }

    // Counts the stretch since the last tick too.
    void stop() {
        tick();
        m_ticker.stop();
    }

    double longestGapMs() const { return m_longestGapMs; }
    double longestBusyMs() const { return m_longestBusyMs; }
    const QList<Gap>& longGaps() const { return m_longGaps; }

    // With KLIPVANE_BENCH_GAPS set, lists each gap over 33 ms.
    void printLongGaps(const char* label) const {
        if (!qEnvironmentVariableIsSet("KLIPVANE_BENCH_GAPS")) {
            return;
        }
        for (const Gap& gap : m_longGaps) {
            std::printf("    %s: gap of %.1f ms (busy %.1f ms) ending at %.0f ms (monotonic %.6f s)\n", label,
                        gap.gapMs, gap.busyMs, gap.endMs, gap.monotonicS);
        }
    }

    static double threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }

private:
    void tick() {
        const double gapMs = m_sinceTick.nsecsElapsed() / 1e6;
        const double cpu = threadCpuMs();
        const double busyMs = cpu - m_cpuAtTick;
        m_cpuAtTick = cpu;
        m_longestGapMs = std::max(m_longestGapMs, gapMs);
        m_longestBusyMs = std::max(m_longestBusyMs, busyMs);
        if (gapMs > kLongGapMs) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            m_longGaps.append(
                {m_sinceStart.nsecsElapsed() / 1e6, now.tv_sec + now.tv_nsec / 1e9, gapMs, busyMs});
        }
        m_sinceTick.restart();
    }

    QTimer m_ticker;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceTick;
    double m_cpuAtTick = 0;
    double m_longestGapMs = 0;
    double m_longestBusyMs = 0;
    QList<Gap> m_longGaps;
};

// The global thread pool (QtConcurrent's and the raster engine's fill helpers') keeps an idle thread
// for 30 s. Ended after 50 ms instead, each measured step starts with no idle thread, as a step a
// user takes after a pause does: it has to start threads, which is where a lock held elsewhere in
// the process shows. Call before anything uses the pool.
inline void endIdlePoolThreadsSoon() {
    QThreadPool::globalInstance()->setExpiryTimeout(50);
}

// Runs the event loop for `ms` so a page just set up paints before the measured step, as a user
// sees it before clicking: its first paint (fonts, icons) is then not counted as the step's.
inline void settleEventLoop(int ms) {
    bool settled = false;
    QTimer::singleShot(ms, [&settled] { settled = true; });
    while (!settled) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
