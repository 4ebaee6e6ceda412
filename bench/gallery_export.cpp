// The gallery exporter against its own argument list run by hand: Compress at 55 % and Convert
// MP4 -> WEBM of a 60 s 1280x720 clip. Runs alternate by hand / exporter; figures are medians.
//
// While either side runs, a 1 ms timer measures the longest time the event loop went without
// serving it. The by-hand side runs its ffmpeg asynchronously too, so its figure is what the
// machine's own load (and ffmpeg's) costs the loop; the exporter's figure above it is ours.
// The exporter's own steps after ffmpeg (the ffprobe check of the output, the rename) are
// timed apart to tell where a difference goes.
//
//   ./build/bench/bench_gallery_export [runs=3] [clip-seconds=60]
//   KLIPVANE_BENCH_GAPS=1 ...   # also lists each event-loop gap over 33 ms and when it ended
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
#include <ctime>
#include <optional>

#include <sys/resource.h>
#include <functional>
#include <vector>

#include "features/gallery/data/gallery_media_exporter.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/ffmpeg/media_probe.h"
#include "support/media_fixtures.h"
#include "ui_gap_meter.h"

namespace {
struct Timed {
    double ms = 0;
    // CPU time of this process and of its finished children (ffmpeg, ffprobe) over the run:
    // the work done, which the machine's other load does not stretch as it stretches `ms`.
    double cpuMs = 0;
    double longestGapMs = 0;
    // The most CPU time the loop's thread spent between two ticks: the part of a gap that is
    // our own work, not the machine's other load keeping the thread waiting.
    double longestBusyMs = 0;
};

double processAndChildrenCpuMs() {
    double ms = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    return ms;
}

// Runs `body` (which quits the loop it is given) under a 1 ms ticker.
Timed underTicker(const std::function<void(QEventLoop&)>& body, const char* label) {
    Timed run;
    UiGapMeter meter;
    QElapsedTimer timer;
    meter.start();
    const double cpuAtStart = processAndChildrenCpuMs();
    timer.start();
    QEventLoop loop;
    body(loop);
    loop.exec();
    run.ms = timer.nsecsElapsed() / 1e6;
    run.cpuMs = processAndChildrenCpuMs() - cpuAtStart;
    meter.stop();
    run.longestGapMs = meter.longestGapMs();
    run.longestBusyMs = meter.longestBusyMs();
    meter.printLongGaps(label);
    return run;
}

Timed byHand(const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] { process.readAllStandardOutput(); });
    const Timed run = underTicker(
        [&](QEventLoop& loop) {
            QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
            process.start(QStringLiteral("ffmpeg"), FFmpegSessionManager::commonOptions() + arguments);
        },
        "by hand");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg by hand failed: %s\n", process.readAllStandardError().constData());
    }
    return run;
}

Timed throughExporter(GalleryMediaExporter& exporter, const QString& input, const QString& format,
                      bool compress, QString& output) {
    return underTicker(
        [&](QEventLoop& loop) {
            auto task = [](GalleryMediaExporter& exporter, QString input, QString format, bool compress,
                           QString& output, QEventLoop& loop) -> QCoro::Task<> {
                try {
                    auto run =
                        exporter.exportMedia(input, GalleryMediaKind::video, format, 0.55, compress, false);
                    output = co_await std::move(run);
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "export failed: %s\n", error.what());
                }
                loop.quit();
            }(exporter, input, format, compress, output, loop);
            spawn(std::move(task), QStringLiteral("bench"));
        },
        "exporter");
}

// The output check the exporter runs after ffmpeg, timed alone on a finished output.
double probeCheck(FFmpegSessionManager& manager, const QString& path) {
    return underTicker(
               [&](QEventLoop& loop) {
                   auto task = [](FFmpegSessionManager& manager, QString path,
                                  QEventLoop& loop) -> QCoro::Task<> {
                       try {
                           auto probing = manager.probe(path);
                           const MediaProbe probe = co_await std::move(probing);
                           if (!probe.hasVideo()) {
                               std::fprintf(stderr, "probe found no video\n");
                           }
                       } catch (const std::exception& error) {
                           std::fprintf(stderr, "probe failed: %s\n", error.what());
                       }
                       loop.quit();
                   }(manager, path, loop);
                   spawn(std::move(task), QStringLiteral("bench"));
               },
               "output check")
        .ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    endIdlePoolThreadsSoon();
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const double seconds = argc > 2 ? std::max(1.0, QString::fromLocal8Bit(argv[2]).toDouble()) : 60.0;
    QTemporaryDir dir;
    const QString input =
        MediaFixtures::makeVideo(dir.filePath(QStringLiteral("source.mp4")), seconds, 1280, 720);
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
    // The process's first export apart: it meets everything not yet loaded or started.
    std::optional<Timed> firstExport;
    double laterExporterGap = 0;
    std::printf("gallery exporter on a %.1f MB, %.0f s 1280x720 H.264 + AAC clip, %d runs per side\n",
                QFileInfo(input).size() / 1e6, seconds, runs);
    for (const Case& c : cases) {
        QStringList arguments = GalleryMediaExporter::exportArguments(input, GalleryMediaKind::video,
                                                                      c.format, 0.55, c.compress, false);
        const QString handOutput = QDir(out).filePath(QStringLiteral("by_hand.tmp"));
        arguments << handOutput;
        std::vector<double> hand, layer, ratio, cpuRatio, handGap, layerGap, handBusy, layerBusy, probe;
        for (int i = 0; i < runs; ++i) {
            // Alternate which side goes first, so neither always meets a warm cache.
            Timed h, e;
            QString output;
            if (i % 2 == 0) {
                h = byHand(arguments);
                e = throughExporter(exporter, input, c.format, c.compress, output);
            } else {
                e = throughExporter(exporter, input, c.format, c.compress, output);
                h = byHand(arguments);
            }
            probe.push_back(probeCheck(manager, output));
            QFile::remove(output);
            QFile::remove(handOutput);
            hand.push_back(h.ms);
            layer.push_back(e.ms);
            ratio.push_back(e.ms / h.ms);
            cpuRatio.push_back(e.cpuMs / h.cpuMs);
            handGap.push_back(h.longestGapMs);
            layerGap.push_back(e.longestGapMs);
            handBusy.push_back(h.longestBusyMs);
            layerBusy.push_back(e.longestBusyMs);
            if (!firstExport) {
                firstExport = e;
            } else {
                laterExporterGap = std::max(laterExporterGap, e.longestGapMs);
            }
            std::printf(
                "    run %d  by hand %8.0f ms (gap %5.1f, busy %4.1f, CPU %6.0f)   exporter %8.0f ms (gap "
                "%5.1f, busy %4.1f, CPU %6.0f)   ratio %.3f, CPU %.3f\n",
                i + 1, h.ms, h.longestGapMs, h.longestBusyMs, h.cpuMs, e.ms, e.longestGapMs, e.longestBusyMs,
                e.cpuMs, e.ms / h.ms, e.cpuMs / h.cpuMs);
        }
        std::printf(
            "  %-22s median: by hand %8.0f ms   exporter %8.0f ms   ratio %.3f   CPU ratio %.3f   output "
            "check %.0f ms\n"
            "  %-22s longest event-loop gap: by hand %.1f ms (max %.1f)   exporter %.1f ms (max %.1f)\n"
            "  %-22s longest CPU-busy stretch of the loop: by hand %.1f ms   exporter %.1f ms (max %.1f)\n",
            c.name, median(hand), median(layer), median(ratio), median(cpuRatio), median(probe), "",
            median(handGap), *std::max_element(handGap.begin(), handGap.end()), median(layerGap),
            *std::max_element(layerGap.begin(), layerGap.end()), "", median(handBusy), median(layerBusy),
            *std::max_element(layerBusy.begin(), layerBusy.end()));
    }
    std::printf(
        "exporter's longest event-loop gap: first export of the process %.1f ms (busy %.1f ms), later "
        "exports "
        "%.1f ms\n",
        firstExport->longestGapMs, firstExport->longestBusyMs, laterExporterGap);
    return 0;
}
