// History database figures: 10,000 inserts, then getAll of all of them, while a 1 ms timer
// on the main thread counts its ticks to show that the reads do not block the event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "bench_support.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "platform/logging/logger.h"
#include "support/await_task.h"
#include "support/test_environment.h"

namespace {
constexpr int kRecords = 10000;
constexpr int kReadRuns = 7;

DownloadHistoryModel makeRecord(int i, const QDateTime& base) {
    DownloadHistoryModel record = completedRecord(i, base);
    record.title = QStringLiteral("A reasonably long video title number %1 with some words").arg(i);
    record.thumbnail = QStringLiteral("https://cdn.example.com/thumbnails/%1/maxresdefault.jpg").arg(i);
    record.url =
        QStringLiteral("tiktok|https://media.example.com/v/%1/video.mp4?token=abcdef0123456789").arg(i);
    record.savePath =
        QStringLiteral("/home/user/Documents/Klipvane/A reasonably long video title_%1.mp4").arg(i);
    record.format = QStringLiteral("Best Quality");
    record.extractor = QStringLiteral("TikTok");
    record.folderId = i % 3 == 0 ? std::optional(QStringLiteral("folder-%1").arg(i % 7)) : std::nullopt;
    return record;
}

// CPU time the database thread has used so far: a figure that other load on the machine
// does not inflate the way it inflates wall-clock time.
double databaseThreadCpuMs(DatabaseHelper& helper) {
    auto job = [](SqliteConnection&) {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    };
    return awaitTask(helper.run(std::move(job)));
}

QCoro::Task<> insertAll(SqliteDownloadHistoryRepository& repository) {
    const QDateTime base = QDateTime::currentDateTime();
    for (int i = 0; i < kRecords; ++i) {
        co_await repository.insert(makeRecord(i, base));
    }
}

// Ticks of a 1 ms timer on the main thread and the longest gap between two of them.
class TickCounter {
public:
    TickCounter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_maxGapNs = std::max(m_maxGapNs, now - m_lastNs);
            m_lastNs = now;
            ++m_ticks;
        });
    }
    void start() {
        m_ticks = 0;
        m_maxGapNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    void stop() {
        m_timer.stop();
        m_maxGapNs = std::max(m_maxGapNs, m_clock.nsecsElapsed() - m_lastNs);
    }
    int ticks() const { return m_ticks; }
    double maxGapMs() const { return m_maxGapNs / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_maxGapNs = 0;
    int m_ticks = 0;
};
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    // Wall-clock figures on a shared machine depend on its load: print it with them.
    QFile loadFile(QStringLiteral("/proc/loadavg"));
    if (loadFile.open(QIODevice::ReadOnly)) {
        std::printf("history_db: %d CPUs, load average %s\n", QThread::idealThreadCount(),
                    loadFile.readLine().trimmed().constData());
    }
    TestEnvironment env;
    DatabaseHelper helper(env.root() + QStringLiteral("/vanekit.db"));
    SqliteDownloadHistoryRepository repository(helper);

    QElapsedTimer clock;
    clock.start();
    awaitTask(insertAll(repository));
    const double insertMs = clock.nsecsElapsed() / 1e6;
    std::printf("history_db: %d inserts, one awaited after the other: %.0f ms (%.3f ms each)\n", kRecords,
                insertMs, insertMs / kRecords);

    // As at start-up: the first read goes through a fresh connection.
    awaitTask(helper.close());

    TickCounter ticker;
    QList<double> times;
    QList<double> cpuTimes;
    for (int run = 0; run < kReadRuns; ++run) {
        const double cpuBefore = databaseThreadCpuMs(helper);
        ticker.start();
        clock.restart();
        const QList<DownloadHistoryModel> records = awaitTask(repository.getAll());
        const double ms = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        const double cpuMs = databaseThreadCpuMs(helper) - cpuBefore;
        cpuTimes.append(cpuMs);
        if (records.size() != kRecords) {
            std::fprintf(stderr, "history_db: getAll returned %lld records\n",
                         static_cast<long long>(records.size()));
            return 1;
        }
        times.append(ms);
        std::printf(
            "history_db: getAll #%d of %d records: %.1f ms (database thread CPU %.1f ms); main-thread 1 ms "
            "timer ticked %d times, longest gap %.1f ms\n",
            run + 1, kRecords, ms, cpuMs, ticker.ticks(), ticker.maxGapMs());
    }
    // The first read also pays for the process's first 15 MB of records (page faults, which
    // are costly in a VM); the others show the steady state.
    std::printf("history_db: first getAll (fresh connection): %.1f ms, database thread CPU %.1f ms\n",
                times.first(), cpuTimes.first());
    times.removeFirst();
    cpuTimes.removeFirst();
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    const double median = times[times.size() / 2];
    std::printf(
        "history_db: later getAll of %d records: min %.1f ms, median %.1f ms, max %.1f ms; database "
        "thread CPU median %.1f ms (goal: under 100 ms) %s\n",
        kRecords, times.first(), median, times.last(), cpuTimes[cpuTimes.size() / 2],
        median < 100.0 ? "OK" : "MISSED");
    return 0;
}
