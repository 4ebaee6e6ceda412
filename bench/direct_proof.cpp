// The proof's share of a direct download: how long the engine spends after the last byte has
// arrived (reading the fetched file to prove it is whole media of the kind asked for, moving it
// into place, writing it through to the disk, the final record), against the whole download.
// Files of about 200 MB in the shapes the proof reads differently: an MP4 (the index in front,
// packets checked against the file's size), a Matroska file (its last MiB read for where the
// packets end), a WAV (its data size weighed against the bytes) and a FLAC (its last MiB
// scanned for frame headers). Each is served from its own thread on 127.0.0.1 and saved with
// "Best Quality"; the proof alone (FFmpegOutputProof::check on the saved file, the page cache
// warm) is timed too.
// Usage: bench_direct_proof [runs=5]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "platform/ffmpeg/ffmpeg_output_proof.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/logging/logger.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"

namespace {
constexpr qint64 kTargetSize = 200LL << 20;

bool ffmpeg(const QStringList& arguments) {
    return MediaFixtures::run(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
}

struct Timed {
    double total = -1;       // start call to the completion event
    double afterLast = -1;   // the last transfer event to the completion event
    double proofAlone = -1;  // the proof of the saved file, run again on its own
};

Timed timeEngine(FfmpegDownloadEngine& engine, const QString& url) {
    bool done = false;
    QString downloadId;
    QElapsedTimer timer;
    double lastTransfer = -1;
    double completed = -1;
    QObject context;
    auto subscription = engine.progressStream().listen(&context, [&](const DownloadProgress& event) {
        if (event.downloadId != downloadId) {
            return;
        }
        if (event.statusText == QStringLiteral("Downloading...")) {
            lastTransfer = timer.nsecsElapsed() / 1e9;
        }
        if (event.isCompleted || event.errorMessage) {
            completed = event.isCompleted ? timer.nsecsElapsed() / 1e9 : -1;
            done = true;
            if (event.errorMessage) {
                std::fprintf(stderr, "engine failed: %s\n", qPrintable(*event.errorMessage));
            }
        }
    });
    const DownloadStartRequest request = benchRequest(url);
    timer.start();
    const DownloadHistoryModel record = awaitTask(engine.startDownload(request));
    downloadId = record.id;
    runUntil(done);
    Timed timed;
    if (completed > 0) {
        timed.total = completed;
        timed.afterLast = lastTransfer > 0 ? completed - lastTransfer : -1;
        // The proof alone, on the saved file as it lies in the page cache.
        QElapsedTimer proof;
        proof.start();
        const FFmpegOutputProof::Verdict verdict = awaitTask(
            FFmpegOutputProof::check(FFmpegRunner::instance(), record.savePath, FFmpegOutputExpectation{}));
        if (!verdict.proven) {
            std::fprintf(stderr, "saved file not proven: %s\n", qPrintable(verdict.reason));
        }
        timed.proofAlone = proof.nsecsElapsed() / 1e9;
    }
    awaitTask(engine.deleteDownload(record.id));
    return timed;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    Logger::setConsoleEnabled(false);

    EngineBenchWorld world;
    if (!world.listening) {
        return 1;
    }
    TestHttpServer& server = world.server;
    QTemporaryDir work;

    // About 200 MB each: raw 1280x720 frames (1.4 MB each) in Matroska, CD-quality stereo PCM,
    // and 24-bit noise in FLAC (which hardly compresses).
    const QString mp4 = work.filePath(QStringLiteral("big.mp4"));
    const QString mkv = work.filePath(QStringLiteral("big.mkv"));
    const QString wav = work.filePath(QStringLiteral("big.wav"));
    const QString flac = work.filePath(QStringLiteral("big.flac"));
    const bool made =
        makeWholeMp4(mp4, kTargetSize) &&
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-frames:v", "145", "-c:v", "rawvideo",
                "-pix_fmt", "yuv420p", mkv}) &&
        ffmpeg(
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-ac", "2", "-t", "1190", wav}) &&
        ffmpeg({"-f", "lavfi", "-i", "anoisesrc=sample_rate=48000:amplitude=0.5", "-ac", "2", "-t", "600",
                "-c:a", "flac", "-sample_fmt", "s32", "-compression_level", "0", flac});
    if (!made) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }

    FfmpegDownloadEngine engine;
    for (const QString& path : {mp4, mkv, wav, flac}) {
        const QString name = QFileInfo(path).fileName();
        TestHttpResponse response;
        response.filePath = path;
        server.routeResponse("GET", QLatin1Char('/') + name, response);
        const QString url = server.url(QLatin1Char('/') + name);
        timeEngine(engine, url);  // warms the page cache, the threads and the libraries
        QList<double> totals;
        QList<double> after;
        QList<double> proofs;
        for (int i = 0; i < runs; ++i) {
            const Timed timed = timeEngine(engine, url);
            if (timed.total <= 0) {
                return 1;
            }
            totals << timed.total;
            after << timed.afterLast;
            proofs << timed.proofAlone;
            std::printf(
                "%s run %d: download %.3f s, after the last byte %.1f ms (%.1f %%), proof alone %.1f ms\n",
                qPrintable(name), i + 1, timed.total, timed.afterLast * 1000,
                100 * timed.afterLast / timed.total, timed.proofAlone * 1000);
            std::fflush(stdout);
        }
        std::printf(
            "%s (%.0f MB): median download %.3f s, after the last byte %.1f ms (%.1f %%), proof alone %.1f "
            "ms "
            "(%.1f %%)\n",
            qPrintable(name), QFileInfo(path).size() / 1e6, medianValue(totals), medianValue(after) * 1000,
            100 * medianValue(after) / medianValue(totals), medianValue(proofs) * 1000,
            100 * medianValue(proofs) / medianValue(totals));
    }
    return 0;
}
