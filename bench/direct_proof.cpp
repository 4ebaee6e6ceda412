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
#include <algorithm>
#include <cstdio>

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "infrastructure/service/notification_service.h"
#include "platform/ffmpeg/ffmpeg_output_proof.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/logging/logger.h"
#include "support/await_task.h"
#include "support/fake_local_notifications.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"

namespace {
constexpr qint64 kTargetSize = 200LL << 20;

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// A second of video followed by a "free" box of noise up to the size: whole media of that size.
bool makeMp4(const QString& path) {
    const QString clipPath = path + QStringLiteral(".clip.mp4");
    if (MediaFixtures::makeVideo(clipPath, 1.0, 64, 48).isEmpty()) {
        return false;
    }
    QFile clip(clipPath);
    if (!clip.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray media = clip.readAll();
    clip.remove();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(media) != media.size()) {
        return false;
    }
    const auto boxSize = static_cast<quint32>(kTargetSize - media.size());
    const char box[8] = {
        char(boxSize >> 24), char(boxSize >> 16), char(boxSize >> 8), char(boxSize), 'f', 'r', 'e', 'e'};
    if (file.write(box, sizeof box) != qint64(sizeof box)) {
        return false;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 written = media.size() + qint64(sizeof box); written < kTargetSize; written += block.size()) {
        block.resize(std::min<qint64>(1 << 20, kTargetSize - written));
        for (int i = 0; i < block.size(); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            memcpy(block.data() + i, &state, std::min<size_t>(8, size_t(block.size() - i)));
        }
        if (file.write(block) != block.size()) {
            return false;
        }
    }
    return true;
}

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
    DownloadStartRequest request;
    request.title = QStringLiteral("bench");
    request.url = url;
    request.format = QStringLiteral("Best Quality");
    timer.start();
    const DownloadHistoryModel record = awaitTask(engine.startDownload(request));
    downloadId = record.id;
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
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

    TestEnvironment environment;
    QTemporaryDir work;
    DatabaseHelper database(environment.root() + QStringLiteral("/vanekit.db"));
    DownloadHistoryRepository::setInstance(std::make_shared<SqliteDownloadHistoryRepository>(database));
    NotificationService::setInstance(
        std::make_shared<NotificationService>(std::make_shared<FakeLocalNotifications>()));
    TestHttpServer server;
    if (!server.listen(/*ownThread=*/true)) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    AppConfig::setBaseUrl(server.url(QStringLiteral("/api")));

    // About 200 MB each: raw 1280x720 frames (1.4 MB each) in Matroska, CD-quality stereo PCM,
    // and 24-bit noise in FLAC (which hardly compresses).
    const QString mp4 = work.filePath(QStringLiteral("big.mp4"));
    const QString mkv = work.filePath(QStringLiteral("big.mkv"));
    const QString wav = work.filePath(QStringLiteral("big.wav"));
    const QString flac = work.filePath(QStringLiteral("big.flac"));
    const bool made =
        makeMp4(mp4) &&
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
            qPrintable(name), QFileInfo(path).size() / 1e6, median(totals), median(after) * 1000,
            100 * median(after) / median(totals), median(proofs) * 1000,
            100 * median(proofs) / median(totals));
    }
    return 0;
}
