// Reading a media file's streams and duration: in-process (the FFmpeg libraries on a worker
// thread, as the app does) against starting ffprobe, through the same FFmpegSessionManager::probe,
// and the whole proof of a finished output (FFmpegStagedOutput::commitIfGood: the checks, the
// probe and the rename) both ways. Runs alternate; medians.
// Usage: bench_media_probe [runs=15]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"
#include "support/test_http_server.h"

namespace {
using ProbeMethod = FFmpegSessionManager::ProbeMethod;

// Sorts a copy and, for an even count, averages the two middle values: {3, 1, 4, 2} sorts to 1, 2,
// 3, 4 and gives (2 + 3) / 2 = 2.5, while {5, 1, 9} gives 5. Callers always pass at least one
// value, because runs is at least 1.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Reports the system load as a raw text line. If /proc/loadavg cannot be opened, it returns "?"
// instead.
QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

// Sets the probe method on the shared manager, and that method stays in effect until the next call
// sets another. Only the wait for the probe task is timed. A probe that reads no duration prints a
// warning, but its time is still returned and counted in the median.
double probeMs(FFmpegSessionManager& manager, ProbeMethod method, const QString& input) {
    manager.setProbeMethod(method);
    QElapsedTimer timer;
    timer.start();
    const MediaProbe probe = awaitTask(manager.probe(input));
    // Converts nanoseconds to fractional milliseconds: 1234567 ns becomes 1.234567 ms.
    const double ms = timer.nsecsElapsed() / 1e6;
    if (probe.durationMs <= 0) {
        std::fprintf(stderr, "no duration read from %s\n", qPrintable(input));
    }
    return ms;
}

// The proof of one finished output: the staged file is put in place (not timed), then checked
// and renamed onto the target.
double proofMs(FFmpegSessionManager& manager, ProbeMethod method, const QString& source,
               const QString& target, qint64 durationMs) {
    manager.setProbeMethod(method);
    FFmpegStagedOutput output(target, &manager);
    // QFile::copy fails when the destination already exists, so the staged file left by the
    // previous run is removed before copying.
    QFile::remove(output.stagingPath());
    QFile::copy(source, output.stagingPath());
    // A return code of 0 presents the session to commitIfGood as if ffmpeg had succeeded, so the
    // proof goes on to its checks, the probe and the rename.
    FFmpegSessionResult session;
    session.returnCode = 0;
    // The output must have both a video and an audio stream and match the fixture's nominal
    // duration. This is why the mp3 fixture is skipped below.
    FFmpegOutputExpectation expectation;
    expectation.video = true;
    expectation.audio = true;
    expectation.durationMs = durationMs;
    QElapsedTimer timer;
    timer.start();
    const FFmpegOutputResult result = awaitTask(output.commitIfGood(session, expectation));
    const double ms = timer.nsecsElapsed() / 1e6;
    // A failed proof is reported, but its time is still kept for the median.
    if (!result.isCommitted()) {
        std::fprintf(stderr, "proof failed: %s\n", qPrintable(result.reason));
    }
    return ms;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A missing, non-numeric or negative argument gives 1 run at least: "abc" parses to 0 and "-3"
    // to -3, and both become 1.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    QTemporaryDir dir;
    struct Input {
        const char* label;
        QString path;
        qint64 durationMs;
    };
    // Each fixture is paired with its nominal duration in milliseconds, which the proof table uses
    // as the expected duration.
    const QList<Input> files{
        {"mp4 60 s 1280x720",
         MediaFixtures::makeVideo(dir.filePath(QStringLiteral("a.mp4")), 60.0, 1280, 720), 60000},
        {"mkv 8 s 640x360", MediaFixtures::makeVideo(dir.filePath(QStringLiteral("b.mkv")), 8.0, 640, 360),
         8000},
        {"webm 8 s 640x360", MediaFixtures::makeVideo(dir.filePath(QStringLiteral("c.webm")), 8.0, 640, 360),
         8000},
        {"mp3 60 s", MediaFixtures::makeAudio(dir.filePath(QStringLiteral("d.mp3")), 60.0), 60000},
    };
    const QString hls = MediaFixtures::makeHls(dir.filePath(QStringLiteral("hls")), 120.0);
    for (const Input& input : files) {
        // An empty path from the fixture maker means that fixture could not be made, and the bench
        // exits with 1.
        if (input.path.isEmpty()) {
            std::fprintf(stderr, "could not make %s\n", input.label);
            return 1;
        }
    }
    if (hls.isEmpty()) {
        std::fprintf(stderr, "could not make the HLS stream\n");
        return 1;
    }
    TestHttpServer server;
    if (!server.listen(/*ownThread=*/true)) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    // The playlist URL serves the same directory the HLS fixture was written to, over loopback.
    server.serveDirectory(QStringLiteral("/hls/"), dir.filePath(QStringLiteral("hls")));
    const QString playlist = server.url(QStringLiteral("/hls/index.m3u8"));

    // One manager serves every measurement; each call switches its probe method first.
    FFmpegSessionManager manager;
    std::printf("load average before: %s\n", loadAverage().constData());
    // The first in-process probe loads the libraries.
    std::printf("first in-process probe (loads the FFmpeg libraries): %.1f ms\n",
                probeMs(manager, ProbeMethod::InProcess, files.first().path));

    std::printf("\nprobe, after one unmeasured round, median of %d alternating runs\n%-22s %12s %12s %8s\n",
                runs, "input", "in-process", "ffprobe", "ratio");
    QList<Input> inputs = files;
    // The HLS stream joins only the probe table; the proof loop below iterates over files, which
    // leaves it out.
    inputs.append({"HLS 120 s over loopback", playlist, 120000});
    // One unmeasured round: the decoders' first use and the worker threads' start are paid once
    // per process, not per probe.
    for (const Input& input : inputs) {
        probeMs(manager, ProbeMethod::InProcess, input.path);
    }
    for (const Input& input : inputs) {
        QList<double> inProcess;
        QList<double> ffprobe;
        for (int i = 0; i < runs; ++i) {
            // Odd runs start with ffprobe and even runs with in-process. With 15 runs, in-process
            // goes first 8 times and ffprobe 7 times.
            if (i % 2) {
                ffprobe << probeMs(manager, ProbeMethod::FFprobe, input.path);
                inProcess << probeMs(manager, ProbeMethod::InProcess, input.path);
            } else {
                inProcess << probeMs(manager, ProbeMethod::InProcess, input.path);
                ffprobe << probeMs(manager, ProbeMethod::FFprobe, input.path);
            }
        }
        // A ratio below 1 means in-process is faster: 4.0 ms against 20.0 ms prints 0.200.
        std::printf("%-22s %9.1f ms %9.1f ms %8.3f\n", input.label, median(inProcess), median(ffprobe),
                    median(inProcess) / median(ffprobe));
        std::fflush(stdout);
    }

    std::printf(
        "\nproof of a finished output (checks, probe, rename), median of %d alternating runs\n%-22s "
        "%12s %12s   goal\n",
        runs, "output", "in-process", "ffprobe");
    // In this loop, in-process always runs before ffprobe within each pair. Every run commits onto
    // the same target, named by suffix, such as out.mp4.
    for (const Input& input : files) {
        if (input.path.endsWith(QLatin1String(".mp3"))) {
            continue;  // the proof here expects a video stream
        }
        // The target keeps the input's suffix, so the mkv fixture's proof writes out.mkv.
        const QString target = dir.filePath(QStringLiteral("out.") + QFileInfo(input.path).suffix());
        QList<double> inProcess;
        QList<double> ffprobe;
        for (int i = 0; i < runs; ++i) {
            inProcess << proofMs(manager, ProbeMethod::InProcess, input.path, target, input.durationMs);
            ffprobe << proofMs(manager, ProbeMethod::FFprobe, input.path, target, input.durationMs);
        }
        // The 20 ms goal is judged on the in-process median only.
        const double ms = median(inProcess);
        std::printf("%-22s %9.1f ms %9.1f ms   < 20 ms: %s\n", input.label, ms, median(ffprobe),
                    ms < 20 ? "met" : "not met");
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
