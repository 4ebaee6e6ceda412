// Bulk actions on a long history: 20,000 completed records (each with its file) in a real
// database, read by the real HistoryCubit and shown by the History page; then a bulk delete of
// 5,000 of them through the real download engine (records, then files) and a bulk move of
// another 5,000 into a folder; then, for comparison, 20 records deleted one at a time (each
// with its own reload, as bulk deletes once went). For each it prints the wall time of the whole action (its
// writes and the one reload after it), how often the history was read, and the longest stall
// of the UI thread (a 1 ms timer) while it ran, beside the UI thread's own CPU time.
// Goals: each action within 5 s; no stall past 100 ms (the reload itself rebuilds the view).
//
//   bench_history_bulk [records] [selected]   defaults 20,000 and 5,000

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>

#include "bench_support.h"
#include "features/history/presentation/pages/history_page.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "l10n/locale_controller.h"
#include "platform/logging/logger.h"
#include "support/await_task.h"
#include "support/history_world.h"

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Figures {
    double wallMs = 0;
    qint64 longestStallMs = 0;
    double longestBusyMs = 0;
    int reads = 0;
};

// Runs one action to its end while a 1 ms timer notes the longest gap between its ticks.
Figures measure(HistoryWorld& world, const std::function<QCoro::Task<>()>& action) {
    Figures figures;
    double lastTickCpu = threadCpuMs();
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        figures.longestStallMs = qMax(figures.longestStallMs, sinceTick.restart());
        const double cpu = threadCpuMs();
        figures.longestBusyMs = qMax(figures.longestBusyMs, cpu - lastTickCpu);
        lastTickCpu = cpu;
    });
    const int readsBefore = world.downloads->reads();
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    awaitTask(action());
    figures.wallMs = double(clock.nsecsElapsed()) / 1e6;
    QTest::qWait(50);  // the views' late work after the last state
    ticker.stop();
    figures.reads = world.downloads->reads() - readsBefore;
    return figures;
}

void print(const char* name, int selected, const Figures& f) {
    std::printf("| %-11s | %6d | %8.0f ms %-8s | %d | %5lld ms %-8s | %6.1f ms |\n", name, selected, f.wallMs,
                f.wallMs < 5000 ? "(met)" : "(missed)", f.reads, static_cast<long long>(f.longestStallMs),
                f.longestStallMs < 100 ? "(met)" : "(missed)", f.longestBusyMs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    useHeadlessBackends();
    QApplication app(argc, argv);
    const QStringList args = quietEnglishArguments();
    const int count = args.size() > 1 ? qMax(2, args.at(1).toInt()) : 20'000;
    const int selected = args.size() > 2 ? qBound(1, args.at(2).toInt(), count / 2) : 5'000;

    HistoryWorld world;
    FfmpegDownloadService::setInstance(std::make_shared<FfmpegDownloadEngine>());
    const QString clips = world.env.root() + QStringLiteral("/clips");
    QDir().mkpath(clips);
    const QList<DownloadHistoryModel> records = longHistory(count, clips);
    for (const DownloadHistoryModel& record : records) {
        QFile file(record.savePath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("x");
        }
    }
    world.addRecords(records);
    const DownloadFolderModel folder = world.addFolder(QStringLiteral("Trips"));

    HistoryBenchWindow shown(960);
    HistoryCubit& cubit = shown.cubit;
    auto* page = new HistoryPage(false, {}, {});
    shown.layout->addWidget(page);
    page->show();
    QTest::qWait(500);

    // Spread over the history: every fourth record from the second on goes, every fourth from
    // the third on moves.
    QStringList doomed;
    QStringList moved;
    for (int i = 0; i < count; ++i) {
        if (i % 4 == 1 && doomed.size() < selected) {
            doomed << records.at(i).id;
        } else if (i % 4 == 2 && moved.size() < selected) {
            moved << records.at(i).id;
        }
    }

    std::printf("%d records, %d selected; the History page shown at 960 px\n", count, selected);
    std::printf(
        "| action      | select | time of the action (goal < 5 s) | reads | longest stall (goal < 100 ms) | "
        "most UI-thread CPU between two ticks |\n");
    // What one reload of the history alone costs the UI thread, for comparison.
    const Figures reload = measure(world, [&cubit] { return cubit.loadDownloads(true); });
    print("reload only", 0, reload);
    cubit.toggleSelectionMode();
    cubit.selectAll(doomed);
    const Figures deleted = measure(world, [&cubit, &doomed] { return cubit.deleteDownloads(doomed); });
    print("bulk delete", int(doomed.size()), deleted);
    cubit.toggleSelectionMode();
    cubit.toggleSelectionMode();
    cubit.selectAll(moved);
    const QString folderId = folder.id;
    const Figures movedFigures =
        measure(world, [&cubit, folderId] { return cubit.assignSelectedItemsToFolder(folderId); });
    print("bulk move", int(moved.size()), movedFigures);

    // For comparison, the way a bulk delete went before: one delete and one reload per record.
    QStringList oneByOne;
    for (int i = 0; i < count && oneByOne.size() < 20; ++i) {
        if (i % 4 == 3) {
            oneByOne << records.at(i).id;
        }
    }
    const Figures single = measure(world, [&cubit, oneByOne]() -> QCoro::Task<> {
        for (const QString& id : oneByOne) {
            co_await cubit.deleteDownload(id);
        }
    });
    print("one by one", int(oneByOne.size()), single);
    std::printf("One by one: %.0f ms a record, so %.0f s for %d\n", single.wallMs / double(oneByOne.size()),
                single.wallMs / double(oneByOne.size()) * selected / 1000.0, selected);

    const int filesLeft = int(QDir(clips).entryList(QDir::Files).size());
    std::printf("Records after: %d stored, %d listed; files after: %d\n", world.storedCount(),
                int(cubit.state().downloads.size()), filesLeft);
    printLoadAverage();
    delete page;
    return 0;
}
