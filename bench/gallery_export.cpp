// The gallery exporter against its own argument list run by hand: Compress at 55 % and Convert
// MP4 -> WEBM of a 60 s 1280x720 clip. While the exporter runs, a 1 ms timer measures the
// longest time the event loop went without serving it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "features/home/presentation/widgets/gallery_media_exporter.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "support/media_fixtures.h"

namespace {
double byHand(const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("ffmpeg"), FFmpegSessionManager::commonOptions() + arguments);
    process.waitForFinished(-1);
    process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg by hand failed: %s\n", process.readAllStandardError().constData());
    }
    return timer.nsecsElapsed() / 1e6;
}

struct LayerRun {
    double ms = 0;
    double longestStallMs = 0;
    int stallsOver33 = 0;
};

// The same 1 ms ticker with nothing else running: what the machine's own load costs the loop.
LayerRun idleLoop(int ms) {
    LayerRun run;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = sinceTick.nsecsElapsed() / 1e6;
        run.longestStallMs = std::max(run.longestStallMs, gap);
        run.stallsOver33 += gap > 33 ? 1 : 0;
        sinceTick.restart();
    });
    ticker.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    run.ms = ms;
    return run;
}

LayerRun throughExporter(GalleryMediaExporter& exporter, const QString& input, const QString& format,
                         bool compress) {
    LayerRun run;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = sinceTick.nsecsElapsed() / 1e6;
        run.longestStallMs = std::max(run.longestStallMs, gap);
        run.stallsOver33 += gap > 33 ? 1 : 0;
        sinceTick.restart();
    });
    ticker.start();
    QElapsedTimer timer;
    timer.start();
    try {
        const QString output = QCoro::waitFor(
            exporter.exportMedia(input, GalleryMediaKind::video, format, 0.55, compress, false));
        QFile::remove(output);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export failed: %s\n", error.what());
    }
    run.ms = timer.nsecsElapsed() / 1e6;
    ticker.stop();
    return run;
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
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    FFmpegSessionManager manager;
    GalleryMediaExporter exporter(manager, {[out] { return out; }, {}});

    struct Case {
        const char* name;
        QString format;
        bool compress;
    };
    const Case cases[] = {{"Compress MP4 at 55 %", QStringLiteral("MP4"), true},
                          {"Convert MP4 -> WEBM", QStringLiteral("WEBM"), false}};
    std::printf("gallery exporter on a %.1f MB, 60 s 1280x720 H.264 + AAC clip\n",
                QFileInfo(input).size() / 1e6);
    for (const Case& c : cases) {
        QStringList arguments = GalleryMediaExporter::exportArguments(input, GalleryMediaKind::video,
                                                                      c.format, 0.55, c.compress, false);
        arguments << QDir(out).filePath(QStringLiteral("by_hand.tmp"));
        const double hand = byHand(arguments);
        const LayerRun layer = throughExporter(exporter, input, c.format, c.compress);
        std::printf(
            "  %-22s by hand %8.0f ms   exporter %8.0f ms   ratio %.3f   longest event-loop stall %.1f ms\n",
            c.name, hand, layer.ms, layer.ms / hand, layer.longestStallMs);
    }
    return 0;
}
