// History view figures for long histories: completed records (half video, half audio, their
// files present), loaded by the real HistoryCubit from a real database; then the History page
// is made and shown as entering the tab does. Measures the time from entering to the first
// painted card, the RSS and thread growth, and the longest stall of the UI thread (a 1 ms
// timer) while the list is scrolled to its end a page at a time, in each of the three layouts.
// Beside the wall-clock stall it prints the UI thread's own CPU time: the most spent between two
// ticks, and the longest scroll step (the scroll bar's setValue). With KLIPVANE_BENCH_GAPS=1
// each run also lists its costliest events and the spread of its steps.
// Goals: the longest stall under 33 ms and the first paint under 200 ms at every count.
//
//   bench_history_view [rounds]   100, 1,000 and 10,000 records in the row grid (960 px), the
//                                 list (720 px) and the masonry grid (960 px, sidebar collapsed),
//                                 each run in its own process, `rounds` times (default 1)
//   bench_history_view --one <count> <width> <staggered>   one run

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "bench_support.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/history_page.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/database/sqlite_history_folder_repository.h"
#include "l10n/locale_controller.h"
#include "platform/logging/logger.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"

namespace {

double rssMb() {
    return statusMb(QStringLiteral("/proc/self/status"), "VmRSS:");
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// With KLIPVANE_BENCH_GAPS=1: the costliest events the UI thread delivered while scrolling (CPU
// time of each outermost delivery, its type and receiver).
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    struct Delivery {
        double cpuMs = 0;
        int type = 0;
        QString receiver;
    };
    bool recording = false;
    QList<Delivery> costliest;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!recording || m_depth > 0) {
            return QApplication::notify(receiver, event);
        }
        const int type = int(event->type());
        const QString name =
            QLatin1String(receiver->metaObject()->className()) + u'/' + receiver->objectName();
        const double before = threadCpuMs();
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double spent = threadCpuMs() - before;
        if (costliest.size() < 8 || spent > costliest.last().cpuMs) {
            costliest.append({spent, type, name});
            std::sort(costliest.begin(), costliest.end(),
                      [](const Delivery& a, const Delivery& b) { return a.cpuMs > b.cpuMs; });
            costliest.resize(qMin<qsizetype>(costliest.size(), 8));
        }
        return result;
    }

private:
    int m_depth = 0;
};

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

DownloadHistoryModel makeRecord(int i, const QDateTime& base, const QString& video, const QString& audio) {
    DownloadHistoryModel record = longHistoryRecord(i, base);
    record.savePath = i % 2 ? audio : video;
    record.format = i % 2 ? QStringLiteral("320kbps") : QStringLiteral("720p");
    record.extractor = QStringLiteral("TikTok");
    return record;
}

QCoro::Task<> insertAll(SqliteDownloadHistoryRepository& repository, int count, QString video,
                        QString audio) {
    const QDateTime base = QDateTime::currentDateTime().addDays(-400);
    for (int i = 0; i < count; ++i) {
        co_await repository.insert(makeRecord(i, base, video, audio));
    }
}

// Notes the first paint of any history card.
class FirstCardPaint : public QObject {
public:
    bool seen = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint) {
            for (QObject* o = watched; o; o = o->parent()) {
                if (qobject_cast<HistoryItem*>(o)) {
                    seen = true;
                    break;
                }
            }
        }
        return false;
    }
};

int runOnce(int count, int width, bool staggered) {
    TestEnvironment env;
    const QString video = MediaFixtures::makeVideo(env.root() + QStringLiteral("/clip.mp4"), 1.0, 160, 120);
    const QString audio = MediaFixtures::makeAudio(env.root() + QStringLiteral("/tone.mp3"), 1.0);
    if (video.isEmpty() || audio.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the media files\n");
        return 1;
    }
    DatabaseHelper database(env.root() + QStringLiteral("/vanekit.db"));
    auto downloads = std::make_shared<SqliteDownloadHistoryRepository>(database);
    auto folders = std::make_shared<SqliteHistoryFolderRepository>(database);
    DownloadHistoryRepository::setInstance(downloads);
    HistoryFolderRepository::setInstance(folders);
    awaitTask(insertAll(*downloads, count, video, audio));

    const HistoryBenchWindow shown(width);
    QTest::qWait(200);

    const double rssBefore = rssMb();
    const int threadsBefore = threadCount();
    FirstCardPaint paints;
    qApp->installEventFilter(&paints);
    QElapsedTimer clock;
    clock.start();
    auto* page = new HistoryPage(staggered, {}, {});
    shown.layout->addWidget(page);
    page->show();
    while (!paints.seen && clock.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double firstPaintMs = clock.nsecsElapsed() / 1e6;
    qApp->removeEventFilter(&paints);
    QTest::qWait(300);  // file checks and late builds settle
    const double rssShown = rssMb();
    const int threadsShown = threadCount();
    const int cardsShown = int(page->recordsView()->cards().size());

    // The longest gap between two ticks of a 1 ms timer, and the most CPU time the UI thread
    // spent between two ticks (its own work, which the machine's load stretches less).
    qint64 longest = 0;
    double longestBusyMs = 0;
    double lastTickCpu = threadCpuMs();
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = qMax(longest, sinceTick.restart());
        const double cpu = threadCpuMs();
        longestBusyMs = qMax(longestBusyMs, cpu - lastTickCpu);
        lastTickCpu = cpu;
    });
    QScrollBar* bar = page->recordsView()->verticalScrollBar();
    QElapsedTimer scrollClock;
    scrollClock.start();
    sinceTick.start();
    ticker.start();
    auto* timing = static_cast<TimingApplication*>(qApp);
    timing->recording = qEnvironmentVariableIntValue("KLIPVANE_BENCH_GAPS") == 1;
    int steps = 0;
    // The scroll step itself: the longest call, in CPU time of the UI thread.
    double longestStepMs = 0;
    QList<double> stepCpu;
    lastTickCpu = threadCpuMs();
    while (bar->value() < bar->maximum() && scrollClock.elapsed() < 600000) {
        const double before = threadCpuMs();
        bar->setValue(bar->value() + bar->pageStep());
        longestStepMs = qMax(longestStepMs, threadCpuMs() - before);
        stepCpu << threadCpuMs() - before;
        ++steps;
        QTest::qWait(4);
    }
    QTest::qWait(300);
    ticker.stop();
    timing->recording = false;
    std::sort(stepCpu.begin(), stepCpu.end());
    if (timing->recording || qEnvironmentVariableIntValue("KLIPVANE_BENCH_GAPS") == 1) {
        std::fprintf(stderr,
                     "  scroll steps (CPU): median %.2f ms, 99th percentile %.2f ms, longest %.2f ms\n",
                     stepCpu.value(stepCpu.size() / 2), stepCpu.value(stepCpu.size() * 99 / 100),
                     stepCpu.isEmpty() ? 0.0 : stepCpu.last());
    }
    for (const TimingApplication::Delivery& d : std::as_const(timing->costliest)) {
        std::fprintf(stderr, "  %6.1f ms  event %d to %s\n", d.cpuMs, d.type, qPrintable(d.receiver));
    }
    const double scrollMs = scrollClock.elapsed();
    const double rssEnd = rssMb();
    const int cardsEnd = int(page->recordsView()->cards().size());

    const HistoryLayoutChoice choice = page->layoutChoice();
    const char* layoutName = choice.kind == HistoryLayoutChoice::Kind::List      ? "list"
                             : choice.kind == HistoryLayoutChoice::Kind::RowGrid ? "row grid"
                                                                                 : "masonry";
    std::printf(
        "| %-10s | %6d | %7.1f ms %-8s | %+6.1f MB | %+6.1f MB | %4d ms %-8s | %5.1f ms | %5.1f ms | %5d "
        "pages in "
        "%6.0f ms | %3d / %3d | %+d |\n",
        qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(layoutName)).arg(choice.columns)), count,
        firstPaintMs, firstPaintMs < 200 ? "(met)" : "(missed)", rssShown - rssBefore, rssEnd - rssBefore,
        int(longest), longest < 33 ? "(met)" : "(missed)", longestBusyMs, longestStepMs, steps, scrollMs,
        cardsShown, cardsEnd, threadsShown - threadsBefore);
    std::printf("RESULT %d %d %.1f %d %.1f\n", count, int(choice.kind), firstPaintMs, int(longest),
                longestBusyMs);
    std::fflush(stdout);
    delete page;
    DownloadHistoryRepository::setInstance(nullptr);
    HistoryFolderRepository::setInstance(nullptr);
    database.closeBlocking();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    useHeadlessBackends();
    TimingApplication app(argc, argv);
    const QStringList args = quietEnglishArguments();
    if (args.size() > 4 && args.at(1) == QLatin1String("--one")) {
        return runOnce(args.at(2).toInt(), args.at(3).toInt(), args.at(4) == QLatin1String("1"));
    }
    const int rounds = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 1;
    std::printf(
        "| layout | records | first paint (goal < 200 ms) | RSS at first paint | RSS after scrolling to the "
        "end | longest stall (goal < 33 ms) | most UI-thread CPU between two ticks | longest scroll step "
        "(CPU) "
        "| scrolled | cards shown / at end | threads |\n");
    std::fflush(stdout);
    struct Setup {
        int width;
        bool staggered;
    };
    // Worst figures per record count over every layout and round.
    struct Worst {
        double paint = 0;
        int stall = 0;
        double busy = 0;
    };
    QMap<int, Worst> worst;
    for (int round = 0; round < rounds; ++round) {
        for (const Setup setup : {Setup{960, false}, Setup{720, false}, Setup{960, true}}) {
            for (int count : {100, 1000, 10000}) {
                QProcess run;
                run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                run.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--one"), QString::number(count), QString::number(setup.width),
                           setup.staggered ? QStringLiteral("1") : QStringLiteral("0")});
                run.waitForFinished(-1);
                for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
                    if (line.startsWith("RESULT ")) {
                        const QList<QByteArray> parts = line.split(' ');
                        Worst& w = worst[count];
                        w.paint = qMax(w.paint, parts.value(3).toDouble());
                        w.stall = qMax(w.stall, parts.value(4).toInt());
                        w.busy = qMax(w.busy, parts.value(5).toDouble());
                    } else if (!line.isEmpty()) {
                        std::printf("%s\n", line.constData());
                    }
                }
                std::fflush(stdout);
            }
        }
    }
    std::printf("\nWorst over the layouts%s:\n", rounds > 1 ? " and rounds" : "");
    bool allMet = true;
    for (auto it = worst.cbegin(); it != worst.cend(); ++it) {
        const bool paintMet = it->paint < 200;
        const bool stallMet = it->stall < 33;
        allMet = allMet && paintMet && stallMet;
        std::printf(
            "  %6d records: first paint %6.1f ms (goal < 200 ms: %s), longest stall %4d ms (goal < 33 ms: "
            "%s; UI-thread CPU between two ticks at most %.1f ms)\n",
            it.key(), it->paint, paintMet ? "met" : "not met", it->stall, stallMet ? "met" : "not met",
            it->busy);
    }
    std::printf("%s\n", allMet ? "All goals met." : "Some goals not met.");
    // Wall-clock stalls include the time the thread waited for a CPU; on a busy machine the
    // CPU columns tell the view's own work apart.
    printLoadAverage();
    QFile pressure(QStringLiteral("/proc/pressure/cpu"));
    if (pressure.open(QIODevice::ReadOnly)) {
        std::printf("CPU pressure at the end: %s", pressure.readLine().constData());
    }
    return 0;
}
