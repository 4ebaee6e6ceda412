// The video editor's export of a 60 s 1280x720 clip at compression 0 and 0.5, run through the
// page's own path (VideoEditorPage::exportVideo with the process-wide session layer) against
// the same argument list run by hand with ffmpeg. While the page exports, a 1 ms timer measures
// the longest gap of the UI event loop. The first export of the process is reported apart: it
// is the one that meets everything not yet loaded or started.
//
//   ./build/bench/bench_video_editor_export [runs=1]
//   KLIPVANE_BENCH_GAPS=1 ...   # also lists each UI gap over 33 ms
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>

#include <sys/resource.h>

#include "features/editor/presentation/pages/video_editor_page.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/media/video_controller.h"
#include "support/media_fixtures.h"
#include "ui_gap_meter.h"

namespace {
// A player that knows its duration and nothing else: the bench measures the export only.
class StillController : public VideoController {
public:
    explicit StillController(qint64 durationMs) : m_duration(durationMs) {}
    QCoro::Task<> initialize() override {
        m_initialized = true;
        co_return;
    }
    bool isInitialized() const override { return m_initialized; }
    bool isPlaying() const override { return false; }
    double aspectRatio() const override { return 16.0 / 9; }
    qint64 positionMs() const override { return 0; }
    qint64 durationMs() const override { return m_duration; }
    QVideoFrame currentFrame() const override { return {}; }
    QCoro::Task<> play() override { co_return; }
    QCoro::Task<> pause() override { co_return; }
    QSize videoSize() const override { return {1280, 720}; }

private:
    qint64 m_duration;
    bool m_initialized = false;
};

double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct PageRun {
    double ms = 0;
    double selfCpuMs = 0;
    double childCpuMs = 0;
    double longestGapMs = 0;
    double longestBusyMs = 0;
    QStringList arguments;
    bool ok = false;
};

PageRun throughPage(OverlayHost* host, const QString& input, const QString& documents, double level) {
    PageRun run;
    std::optional<std::optional<QString>> closed;
    VideoEditorServices services;
    services.ffmpeg = &FFmpegSessionManager::instance();
    services.createVideoController = [](const QString&) { return std::make_unique<StillController>(60000); };
    services.documentsFolder = [documents] { return documents; };
    services.currentTimeMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    auto* page = new VideoEditorPage(
        input, false,
        [&closed](std::optional<EditorOutput> output) -> QCoro::Task<> {
            closed = outputPathOf(output);
            co_return;
        },
        {}, services);
    host->setPage(page);
    while (!page->isVideoInitialized()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    settleEventLoop(300);
    page->setCompressionLevel(level);
    QElapsedTimer timer;
    UiGapMeter meter;
    const double self0 = cpuMs(RUSAGE_SELF);
    const double child0 = cpuMs(RUSAGE_CHILDREN);
    timer.start();
    meter.start();
    spawn(page->exportVideo(), QStringLiteral("bench"));
    if (page->exportSession()) {
        run.arguments = page->exportSession()->arguments();
    }
    while (!closed) {
        // The overload with a time limit drops WaitForMoreEvents and spins a whole core, which
        // x264 then lacks; this one sleeps until the ticker or the export wakes it.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (run.arguments.isEmpty() && page->exportSession()) {
            run.arguments = page->exportSession()->arguments();
        }
        if (!page->isExporting() && !closed && timer.elapsed() > 1000) {
            break;
        }
    }
    meter.stop();
    run.longestGapMs = meter.longestGapMs();
    run.longestBusyMs = meter.longestBusyMs();
    meter.printLongGaps("page");
    run.ms = timer.nsecsElapsed() / 1e6;
    run.selfCpuMs = cpuMs(RUSAGE_SELF) - self0;
    run.childCpuMs = cpuMs(RUSAGE_CHILDREN) - child0;
    run.ok = closed && closed->has_value();
    if (run.ok) {
        QFile::remove(**closed);
    }
    host->setPage(new QWidget());
    return run;
}

struct HandRun {
    double ms = 0;
    double cpuMs = 0;  // ffmpeg's
};

HandRun byHand(QStringList arguments, const QString& output) {
    arguments.last() = output;
    QElapsedTimer timer;
    const double child0 = cpuMs(RUSAGE_CHILDREN);
    timer.start();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-y")} +
            arguments);
    process.waitForFinished(-1);
    const HandRun run{timer.nsecsElapsed() / 1e6, cpuMs(RUSAGE_CHILDREN) - child0};
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg by hand failed: %s\n", process.readAllStandardError().constData());
    }
    QFile::remove(output);
    return run;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1;
    endIdlePoolThreadsSoon();
    LocaleController::instance().setLocale(QStringLiteral("en"));
    QTemporaryDir dir;
    const QString input =
        MediaFixtures::makeVideo(dir.filePath(QStringLiteral("source.mp4")), 60.0, 1280, 720);
    if (input.isEmpty()) {
        std::fprintf(stderr, "could not make the source clip\n");
        return 1;
    }
    const QString documents = dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(documents);
    QWidget window;
    window.resize(960, 720);
    auto* host = new OverlayHost(&window);
    window.show();

    std::printf("video editor export, 60 s 1280x720 H.264/AAC source, MP4 output, %d run(s) each\n", runs);
    std::printf("%-6s %10s %11s %7s %10s %12s %15s\n", "level", "page ms", "by hand ms", "ratio", "CPU ratio",
                "page own CPU", "longest UI gap");
    // The process's first export apart; the table's gap column covers the later ones.
    std::optional<PageRun> first;
    for (const double level : {0.0, 0.5}) {
        QList<double> pageTimes;
        QList<double> handTimes;
        QList<double> cpuRatios;
        QList<double> ownCpu;
        std::optional<double> gap;
        QStringList arguments;
        // Runs alternate which side goes first, so neither always meets a warmer cache. The first
        // page run tells the argument list that the hand runs repeat.
        for (int i = 0; i < runs; ++i) {
            HandRun hand;
            const bool handFirst = i % 2 == 1;
            if (handFirst) {
                hand = byHand(arguments, dir.filePath(QStringLiteral("by_hand.mp4")));
            }
            const PageRun run = throughPage(host, input, documents, level);
            if (!run.ok || run.arguments.isEmpty()) {
                std::fprintf(stderr, "the page's export failed at level %.1f\n", level);
                return 1;
            }
            arguments = run.arguments;
            if (!handFirst) {
                hand = byHand(arguments, dir.filePath(QStringLiteral("by_hand.mp4")));
            }
            pageTimes << run.ms;
            handTimes << hand.ms;
            cpuRatios << (run.selfCpuMs + run.childCpuMs) / hand.cpuMs;
            ownCpu << run.selfCpuMs;
            if (!first) {
                first = run;
            } else {
                gap = std::max(gap.value_or(0), run.longestGapMs);
            }
        }
        const double page = median(pageTimes);
        const double hand = median(handTimes);
        const QByteArray gapText = gap ? QByteArray::number(*gap, 'f', 1) + " ms" : QByteArrayLiteral("-");
        std::printf("%-6.1f %10.1f %11.1f %7.3f %10.3f %9.0f ms %15s\n", level, page, hand, page / hand,
                    median(cpuRatios), median(ownCpu), gapText.constData());
    }
    std::printf(
        "first export of the process (level 0, run 1): longest UI gap %.1f ms, longest UI-thread busy "
        "stretch %.1f ms\n",
        first->longestGapMs, first->longestBusyMs);
    return 0;
}
