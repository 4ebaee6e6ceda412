// Cost of the FFmpeg session layer: a "-c copy" remux of a few-MB clip run through
// FFmpegSessionManager against the same remux run by hand through QProcess.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "support/media_fixtures.h"

namespace {
// Times a "-c copy" remux three ways on each run: ffmpeg started by hand with only -nostdin
// -hide_banner, ffmpeg started by hand with FFmpegSessionManager::commonOptions(), and the bare
// remux arguments given to the manager's execute. One untimed run comes before the loop, and every
// run overwrites the same output through -y. Only medians are printed, along with the layer's
// median minus the plain median.
constexpr int kRuns = 15;

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    // Takes the upper middle element; with kRuns = 15 that is index 7, the eighth of fifteen.
    return values[values.size() / 2];
}

double byHand(const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // Giving ffmpeg a null stdin means it cannot block waiting for terminal input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("ffmpeg"), arguments);
    process.waitForFinished(-1);
    // Drains standard output only; standard error is kept for the failure message below.
    process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg by hand failed: %s\n", process.readAllStandardError().constData());
    }
    return timer.nsecsElapsed() / 1e6;
}

double throughLayer(FFmpegSessionManager& manager, const QStringList& arguments, int* reports) {
    QElapsedTimer timer;
    timer.start();
    const FFmpegSessionResult result =
        QCoro::waitFor(manager.execute(arguments, [reports](const FFmpegStatistics&) { ++*reports; }));
    // The elapsed time is read before any failure message, unlike byHand, whose timer also covers
    // its fprintf.
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!result.isSuccess()) {
        std::fprintf(stderr, "session failed (%s): %s\n", qPrintable(result.returnCodeText()),
                     qPrintable(result.logs));
    }
    return ms;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString input =
        MediaFixtures::makeVideo(dir.filePath(QStringLiteral("source.mp4")), 60.0, 1280, 720);
    if (input.isEmpty()) {
        std::fprintf(stderr, "could not make the source clip\n");
        return 1;
    }
    const QString output = dir.filePath(QStringLiteral("remux.mkv"));
    const QStringList remux{QStringLiteral("-i"), input, QStringLiteral("-c"), QStringLiteral("copy"),
                            QStringLiteral("-y"), output};
    const QStringList plain = QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner")} + remux;
    // The same flags the layer uses, run by hand, so the gap between the second and third figures
    // leaves out any cost of differing options.
    const QStringList sameOptions = FFmpegSessionManager::commonOptions() + remux;

    FFmpegSessionManager manager;
    QList<double> plainMs, sameOptionsMs, layerMs;
    int reports = 0;
    byHand(plain);  // warm the page cache and the ffmpeg binary
    for (int run = 0; run < kRuns; ++run) {
        plainMs << byHand(plain);
        sameOptionsMs << byHand(sameOptions);
        layerMs << throughLayer(manager, remux, &reports);
    }

    const double mb = QFileInfo(input).size() / 1e6;
    std::printf("ffmpeg -c copy remux of a %.1f MB, 60 s clip (1280x720 H.264 + AAC), median of %d runs\n",
                mb, kRuns);
    std::printf("  QProcess by hand, -nostdin -hide_banner        %7.1f ms\n", median(plainMs));
    std::printf("  QProcess by hand, the layer's options          %7.1f ms\n", median(sameOptionsMs));
    std::printf(
        "  FFmpegSessionManager::execute                  %7.1f ms  (%.1f statistics reports per run)\n",
        median(layerMs), double(reports) / kRuns);
    // A positive value means the layer was slower than the plain run.
    std::printf("  layer overhead against plain                   %+7.1f ms\n",
                median(layerMs) - median(plainMs));
    return 0;
}
