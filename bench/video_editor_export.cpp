// The video editor's export of a 60 s 1280x720 clip at compression 0 and 0.5, run through the
// page's own path (VideoEditorPage::exportVideo with the process-wide session layer) against
// the same argument list run by hand with ffmpeg. While the page exports, a 1 ms timer measures
// the longest gap of the UI event loop.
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

#include "features/editor/presentation/pages/video_editor_page.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/media/video_controller.h"
#include "support/media_fixtures.h"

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

struct PageRun {
    double ms = 0;
    double longestGapMs = 0;
    double longestGapAtMs = 0;  // when it ended, from the export's start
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
        [&closed](std::optional<QString> path) -> QCoro::Task<> {
            closed = path;
            co_return;
        },
        {}, services);
    host->setPage(page);
    while (!page->isVideoInitialized()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    page->setCompressionLevel(level);
    QElapsedTimer timer;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gapMs = gap.nsecsElapsed() / 1e6;
        if (gapMs > run.longestGapMs) {
            run.longestGapMs = gapMs;
            run.longestGapAtMs = timer.nsecsElapsed() / 1e6;
        }
        gap.restart();
    });
    timer.start();
    gap.start();
    ticker.start();
    spawn(page->exportVideo(), QStringLiteral("bench"));
    if (page->exportSession()) {
        run.arguments = page->exportSession()->arguments();
    }
    while (!closed) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (run.arguments.isEmpty() && page->exportSession()) {
            run.arguments = page->exportSession()->arguments();
        }
        if (!page->isExporting() && !closed && timer.elapsed() > 1000) {
            break;
        }
    }
    ticker.stop();
    run.ms = timer.nsecsElapsed() / 1e6;
    run.ok = closed && closed->has_value();
    if (run.ok) {
        QFile::remove(**closed);
    }
    host->setPage(new QWidget());
    return run;
}

double byHand(QStringList arguments, const QString& output) {
    arguments.last() = output;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-y")} +
            arguments);
    process.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg by hand failed: %s\n", process.readAllStandardError().constData());
    }
    QFile::remove(output);
    return ms;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1;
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
    std::printf("%-6s %12s %12s %8s %16s %12s\n", "level", "page ms", "by hand ms", "ratio", "longest UI gap",
                "gap ended at");
    for (const double level : {0.0, 0.5}) {
        QList<double> pageTimes;
        QList<double> handTimes;
        double gap = 0;
        double gapAt = 0;
        for (int i = 0; i < runs; ++i) {
            const PageRun run = throughPage(host, input, documents, level);
            if (!run.ok || run.arguments.isEmpty()) {
                std::fprintf(stderr, "the page's export failed at level %.1f\n", level);
                return 1;
            }
            pageTimes << run.ms;
            if (run.longestGapMs > gap) {
                gap = run.longestGapMs;
                gapAt = run.longestGapAtMs;
            }
            handTimes << byHand(run.arguments, dir.filePath(QStringLiteral("by_hand.mp4")));
        }
        std::sort(pageTimes.begin(), pageTimes.end());
        std::sort(handTimes.begin(), handTimes.end());
        const double page = pageTimes[pageTimes.size() / 2];
        const double hand = handTimes[handTimes.size() / 2];
        std::printf("%-6.1f %12.1f %12.1f %8.3f %13.1f ms %9.0f ms\n", level, page, hand, page / hand, gap,
                    gapAt);
    }
    return 0;
}
