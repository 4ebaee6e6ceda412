// Download engine throughput and memory.
//  1. A 1 GiB file over loopback: the engine's direct path ("Best Quality": transfer to the
//     temporary file, then moved into place) against curl fetching the same URL. Runs
//     alternate; the figure is the median of the per-pair ratios engine/curl throughput, and
//     the engine's peak RSS above the idle process.
//  2. HLS streams: the engine's HLS path (it reads the playlist, FFmpeg copies what it chose
//     into the save path) against `ffmpeg -c copy` run by hand on the same playlist, a media
//     playlist and a master naming it, with the streams read in-process (as shipped) and, side
//     by side in the same runs, with ffprobe as before.
//  3. What the per-segment proof of an HLS download costs: a list of 3000 one-second segments
//     (small picture and a tone), the engine against ffmpeg by hand, and the time the engine
//     spent looking at every segment's head while FFmpeg read them (its own log line).
// Usage: bench_engine_download [runs=3] [hls-seconds=120,600] [hls-only] [proof-seconds=3000, 0: none]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "bench_support.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/logging/logger.h"
#include "platform/network/http_client.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"

namespace {
constexpr qint64 kBigSize = qint64(1) << 30;

// Returns the first number after the field in /proc/self/status, in kB: "VmHWM:   51200 kB" gives
// 51200. It returns -1 when the file cannot be opened or no line starts with the field.
qint64 statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// Resets the peak RSS counter to the current RSS.
void resetPeak() {
    // Writing 5 to clear_refs makes the kernel set VmHWM to the current RSS, so the next peak
    // reading covers only what follows. If the file cannot be opened, the peak still counts from
    // the process's start.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// Seconds that a program took, or -1 when it failed.
double timeProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    // The child's stderr goes to ours so its errors show; stdout stays with the process and is not
    // read.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // Waits at most 600000 ms (10 min). A timeout and a nonzero exit both give -1, which callers
    // treat as failure through their <= 0 checks.
    if (!process.waitForFinished(600'000) || process.exitCode() != 0) {
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// An HLS stream of `duration` seconds written into `dir` ("index.m3u8" and segments of
// `segmentSeconds` named by `segmentPattern`): a test picture of `picture` ("<w>x<h>:rate=<n>")
// in H.264 with `videoOptions`, and a tone in AAC.
bool makeHls(const QString& dir, const QString& picture, const QString& duration,
             const QStringList& videoOptions, int segmentSeconds, const QString& segmentPattern) {
    // The same duration goes to both lavfi sources, so picture and tone end together.
    // -hls_list_size 0 keeps every segment in the playlist: 120 s in 2 s segments gives about 60
    // entries. True only when ffmpeg exits 0.
    return timeProgram(
               QStringLiteral("ffmpeg"),
               QStringList{"-v", "error", "-f", "lavfi", "-i",
                           "testsrc=size=" + picture + ":duration=" + duration, "-f", "lavfi", "-i",
                           "sine=frequency=440:duration=" + duration, "-c:v", "libx264", "-preset",
                           "ultrafast", "-pix_fmt", "yuv420p"} +
                   videoOptions +
                   QStringList{"-c:a", "aac", "-hls_time", QString::number(segmentSeconds), "-hls_list_size",
                               "0", "-hls_segment_filename", dir + u'/' + segmentPattern, "-f", "hls",
                               dir + QStringLiteral("/index.m3u8")}) >= 0;
}

// seconds stays -1 until a run is timed; peakKb is VmHWM read right after the download ends.
struct EngineRun {
    double seconds = -1;
    qint64 peakKb = 0;
};

// Keeps the records in memory: with KLIPVANE_BENCH_MEMORY_DB=1 the run leaves the database's
// disk writes out of the figures, to tell them apart from the transfer's own cost.
class MemoryHistoryRepository : public DownloadHistoryRepository {
public:
    // Values come in hash order, not in insertion order.
    QCoro::Task<QList<DownloadHistoryModel>> getAll() override { co_return m_rows.values(); }
    QCoro::Task<QList<DownloadHistoryModel>> getByStatus(QList<DownloadStatus> statuses) override {
        QList<DownloadHistoryModel> found;
        for (const DownloadHistoryModel& record : std::as_const(m_rows)) {
            if (statuses.contains(record.status)) {
                found.append(record);
            }
        }
        co_return found;
    }
    QCoro::Task<std::optional<DownloadHistoryModel>> getById(QString id) override {
        const auto it = m_rows.constFind(id);
        co_return it == m_rows.cend() ? std::nullopt : std::optional<DownloadHistoryModel>(*it);
    }
    // Insert and update both store by id, so inserting an existing id replaces its record.
    QCoro::Task<> insert(DownloadHistoryModel record) override {
        m_rows.insert(record.id, record);
        co_return;
    }
    QCoro::Task<> update(DownloadHistoryModel record) override {
        m_rows.insert(record.id, record);
        co_return;
    }
    // Only status, progress, fileSize and url are carried into the change set, and copyWith
    // applies them with the current time; an unknown id is left alone.
    QCoro::Task<> updateFields(QString id, DownloadHistoryChanges changes) override {
        auto it = m_rows.find(id);
        if (it != m_rows.end()) {
            DownloadHistoryModel::Changes copy;
            copy.status = changes.status;
            copy.progress = changes.progress;
            copy.fileSize = changes.fileSize;
            copy.url = changes.url;
            *it = it->copyWith(QDateTime::currentDateTime(), copy);
        }
        co_return;
    }
    QCoro::Task<> deleteById(QString id) override {
        m_rows.remove(id);
        co_return;
    }
    QCoro::Task<> updateFieldsOf(QList<QString> ids, DownloadHistoryChanges changes) override {
        for (const QString& id : std::as_const(ids)) {
            co_await updateFields(id, changes);
        }
    }
    // Returns the records it removed; ids that are absent are skipped, and a repeated id is
    // removed only once.
    QCoro::Task<QList<DownloadHistoryModel>> deleteByIds(QList<QString> ids) override {
        QList<DownloadHistoryModel> removed;
        for (const QString& id : std::as_const(ids)) {
            if (const auto it = m_rows.constFind(id); it != m_rows.cend()) {
                removed.append(*it);
                m_rows.erase(it);
            }
        }
        co_return removed;
    }

private:
    // Keyed by record id.
    QHash<QString, DownloadHistoryModel> m_rows;
};

// The HTTP client's download alone (no record, no events), for attributing the engine's cost.
double timeClient(HttpClient& client, const QString& url, const QString& path) {
    HttpRequest request;
    // The path holds the whole URL.
    request.path = url;
    QElapsedTimer timer;
    timer.start();
    const HttpResult result = awaitTask(client.download(request, path));
    // The time is read before the file is removed, so deleting 1 GiB stays out of the figure; a
    // failed result gives -1.
    const double seconds = timer.nsecsElapsed() / 1e9;
    QFile::remove(path);
    return result ? seconds : -1;
}

EngineRun timeEngine(FfmpegDownloadEngine& engine, const QString& url, const QString& format,
                     qint64 duration) {
    bool done = false;
    QString downloadId;
    QObject context;
    // Subscribed before the start, and done is set on this download's completion or error.
    auto subscription = engine.progressStream().listen(&context, [&](const DownloadProgress& event) {
        if (event.downloadId == downloadId && (event.isCompleted || event.errorMessage)) {
            done = true;
            if (event.errorMessage) {
                std::fprintf(stderr, "engine failed: %s\n", qPrintable(*event.errorMessage));
            }
        }
    });
    const DownloadStartRequest request = benchRequest(url, format, duration);
    // The peak is reset right before the start, so the VmHWM read afterwards covers this download
    // and whatever the process did beside it.
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const DownloadHistoryModel record = awaitTask(engine.startDownload(request));
    downloadId = record.id;
    runUntil(done);
    EngineRun run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.peakKb = statusKb("VmHWM:");
    // The download is deleted by id before the next run starts.
    awaitTask(engine.deleteDownload(record.id));
    return run;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    QList<double> hlsLengths;
    // A comma-separated list of HLS lengths in seconds: "120,600" gives two rounds of section 2.
    for (const QString& length :
         (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("120,600")).split(u',')) {
        hlsLengths << length.toDouble();
    }
    // Only the exact third argument "hls-only" skips the direct download; any other value runs it.
    const bool hlsOnly = argc > 3 && QByteArray(argv[3]) == "hls-only";
    // A fourth argument of 0 or less skips the per-segment proof section.
    const double proofSeconds = argc > 4 ? QString::fromLocal8Bit(argv[4]).toDouble() : 3000.0;
    Logger::setConsoleEnabled(false);

    // Only the value 1 switches to the in-memory repository.
    const bool memoryDb = qEnvironmentVariableIntValue("KLIPVANE_BENCH_MEMORY_DB") == 1;
    if (memoryDb) {
        std::printf("records kept in memory (no database writes)\n");
    }
    // A null repository lets EngineBenchWorld use the SQLite one on its database.
    EngineBenchWorld world(memoryDb ? std::make_shared<MemoryHistoryRepository>() : nullptr);
    if (!world.listening) {
        return 1;
    }
    TestHttpServer& server = world.server;
    QTemporaryDir work;

    // --- 1 GiB direct download ---
    const QString bigPath = work.path() + QStringLiteral("/big.bin");
    // The engine proves what it saves, so the file must be real media; makeWholeMp4 pads a short
    // clip to exactly kBigSize bytes.
    if (!makeWholeMp4(bigPath, kBigSize)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(bigPath));
        return 1;
    }
    TestHttpResponse big;
    big.filePath = bigPath;
    server.routeResponse("GET", QStringLiteral("/big.bin"), big);
    const QString bigUrl = server.url(QStringLiteral("/big.bin"));

    FfmpegDownloadEngine engine;
    // Warm the page cache, the worker thread and the database once.
    timeEngine(engine, bigUrl, QStringLiteral("Best Quality"), 0);
    // The baseline for every "over idle" figure below.
    const qint64 idleKb = statusKb("VmRSS:");
    if (!hlsOnly) {
        HttpClient client;
        QList<double> ratios;
        QList<double> engineRates;
        QList<double> curlRates;
        QList<double> clientRates;
        qint64 worstPeakKb = 0;
        // Holds 1024, the file's size in MiB, so dividing by seconds gives MiB/s: 1024 over 2.0 s
        // is 512 MiB/s.
        const double gib = double(kBigSize) / (1 << 20);
        for (int i = 0; i < runs; ++i) {
            const double curlSeconds =
                timeProgram(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"),
                                                     work.path() + QStringLiteral("/curl.bin"), bigUrl});
            // curl's copy is removed right away, so the next run of curl writes a new file.
            QFile::remove(work.path() + QStringLiteral("/curl.bin"));
            const EngineRun engineRun = timeEngine(engine, bigUrl, QStringLiteral("Best Quality"), 0);
            const double clientSeconds =
                timeClient(client, bigUrl, work.path() + QStringLiteral("/client.bin"));
            // Any side failing stops the whole bench, so no partial pair enters the medians.
            if (curlSeconds <= 0 || engineRun.seconds <= 0 || clientSeconds <= 0) {
                std::fprintf(stderr, "run %d failed\n", i);
                return 1;
            }
            const double curlRate = gib / curlSeconds;
            const double engineRate = gib / engineRun.seconds;
            curlRates << curlRate;
            engineRates << engineRate;
            // A ratio per pair; the summary takes the median of these, not a ratio of the medians.
            ratios << engineRate / curlRate;
            clientRates << gib / clientSeconds;
            // The worst peak over all runs is compared with idle against the 64 MB goal.
            worstPeakKb = std::max(worstPeakKb, engineRun.peakKb);
            std::printf(
                "direct run %d: curl %.0f MiB/s, engine %.0f MiB/s, ratio %.3f, peak RSS %+.1f MB over idle; "
                "HTTP client alone %.0f MiB/s\n",
                i + 1, curlRate, engineRate, engineRate / curlRate, (engineRun.peakKb - idleKb) / 1024.0,
                gib / clientSeconds);
            std::fflush(stdout);
        }
        std::printf(
            "direct 1 GiB: median curl %.0f MiB/s, median engine %.0f MiB/s, median ratio %.3f (goal >= "
            "0.95); "
            "median HTTP client alone %.0f MiB/s\n",
            medianValue(curlRates), medianValue(engineRates), medianValue(ratios), medianValue(clientRates));
        std::printf(
            "direct 1 GiB: idle RSS %.1f MB, worst peak RSS %.1f MB, %+.1f MB over idle (goal < 64)\n",
            idleKb / 1024.0, worstPeakKb / 1024.0, (worstPeakKb - idleKb) / 1024.0);
    }
    // The large file is removed before the HLS streams are written into the same directory.
    QFile::remove(bigPath);

    // --- HLS ---
    auto& ffmpeg = FFmpegSessionManager::instance();
    for (const double hlsSeconds : hlsLengths) {
        // The directory and URL prefix are named by length: 120 gives "/hls120" and "/hls120/".
        const QString hlsDir = work.path() + QStringLiteral("/hls%1").arg(hlsSeconds);
        QDir().mkpath(hlsDir);
        const QString duration = QString::number(hlsSeconds);
        // A 1280x720, 30 fps picture in 2 s segments seg_000.ts, seg_001.ts and so on.
        if (!makeHls(hlsDir, QStringLiteral("1280x720:rate=30"), duration, {}, 2,
                     QStringLiteral("seg_%03d.ts"))) {
            std::fprintf(stderr, "cannot make the HLS stream\n");
            return 1;
        }
        const QString prefix = QStringLiteral("/hls%1/").arg(hlsSeconds);
        // The same stream behind a master playlist: the engine reads the master and gives
        // ffmpeg the variant it chose; by hand ffmpeg reads the master itself.
        QFile master(hlsDir + QStringLiteral("/master.m3u8"));
        // The master names index.m3u8 as its only variant, relative to the master's own URL.
        if (!master.open(QIODevice::WriteOnly) ||
            master.write("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720\nindex.m3u8\n") <
                0) {
            std::fprintf(stderr, "cannot write the master playlist\n");
            return 1;
        }
        master.close();
        // Both playlists and the segments are served under the prefix from the same directory.
        server.serveDirectory(prefix, hlsDir);
        for (const QString& name : {QStringLiteral("index.m3u8"), QStringLiteral("master.m3u8")}) {
            const QString playlist = server.url(prefix + name);
            QList<double> hlsRatios;
            QList<double> hlsExtra;
            QList<double> hlsEngine;
            QList<double> hlsBare;
            QList<double> oldRatios;
            QList<double> oldExtra;
            // Each run goes by hand, then the engine with the in-process probe, then the engine
            // with ffprobe, all on the same playlist.
            for (int i = 0; i < runs; ++i) {
                const double bare = timeProgram(
                    QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", playlist, "-c", "copy", "-y",
                                               work.path() + QStringLiteral("/bare.mp4")});
                // The probe method is set before each engine run, so the two engine runs differ
                // only in how the streams are read.
                ffmpeg.setProbeMethod(FFmpegSessionManager::ProbeMethod::InProcess);
                const EngineRun engineRun =
                    timeEngine(engine, playlist, QStringLiteral("Best Quality"), qint64(hlsSeconds));
                ffmpeg.setProbeMethod(FFmpegSessionManager::ProbeMethod::FFprobe);
                const EngineRun oldRun =
                    timeEngine(engine, playlist, QStringLiteral("Best Quality"), qint64(hlsSeconds));
                if (bare <= 0 || engineRun.seconds <= 0 || oldRun.seconds <= 0) {
                    std::fprintf(stderr, "HLS run %d failed\n", i);
                    return 1;
                }
                hlsBare << bare;
                hlsEngine << engineRun.seconds;
                hlsRatios << engineRun.seconds / bare;
                // Extra time in ms: engine 12.30 s against 12.20 s by hand gives +100 ms.
                hlsExtra << (engineRun.seconds - bare) * 1000;
                oldRatios << oldRun.seconds / bare;
                oldExtra << (oldRun.seconds - bare) * 1000;
                std::printf(
                    "hls %.0f s %s run %d: ffmpeg by hand %.3f s, engine %.3f s (ratio %.3f, %+.0f ms); with "
                    "ffprobe %.3f s (ratio %.3f)\n",
                    hlsSeconds, qPrintable(name), i + 1, bare, engineRun.seconds, engineRun.seconds / bare,
                    (engineRun.seconds - bare) * 1000, oldRun.seconds, oldRun.seconds / bare);
                std::fflush(stdout);
            }
            // Put back to InProcess after the runs, so the next playlist and the proof section
            // start from it.
            ffmpeg.setProbeMethod(FFmpegSessionManager::ProbeMethod::InProcess);
            std::printf(
                "hls %.0f s %s: median ffmpeg by hand %.3f s, engine %.3f s, median ratio %.3f, median extra "
                "%+.0f ms (goal: ratio <= 1.10 at 600 s, extra <= +100 ms at 120 s); with ffprobe: ratio "
                "%.3f, "
                "extra %+.0f ms\n",
                hlsSeconds, qPrintable(name), medianValue(hlsBare), medianValue(hlsEngine),
                medianValue(hlsRatios), medianValue(hlsExtra), medianValue(oldRatios), medianValue(oldExtra));
        }
        // The stream is deleted once both playlists are measured.
        QDir(hlsDir).removeRecursively();
    }

    // --- The per-segment proof on a long list ---
    if (proofSeconds > 0) {
        const QString proofDir = work.path() + QStringLiteral("/proof");
        QDir().mkpath(proofDir);
        const QString duration = QString::number(proofSeconds);
        // 160x90 at 5 fps with -g 5 puts a keyframe on every fifth frame, once a second, so 1 s
        // segments can each cut there; 3000 s gives about 3000 segments seg_0000.ts onward.
        if (!makeHls(proofDir, QStringLiteral("160x90:rate=5"), duration, {"-g", "5"}, 1,
                     QStringLiteral("seg_%04d.ts"))) {
            std::fprintf(stderr, "cannot make the long HLS stream\n");
            return 1;
        }
        server.serveDirectory(QStringLiteral("/proof/"), proofDir);
        const QString playlist = server.url(QStringLiteral("/proof/index.m3u8"));
        // The engine's own account: "HLS segments looked at: <n> of <m> in <ms> ms".
        std::mutex linesLock;
        QString checkedLine;
        // The sink may be called from other threads, so the line is stored under the mutex; each
        // later match replaces the earlier one.
        const int sink = Logger::addSink([&](const LogRecord& record) {
            if (record.line.contains(QLatin1String("HLS segments looked at"))) {
                std::lock_guard lock(linesLock);
                checkedLine = record.line;
            }
        });
        // Captures the segments looked at, the segments in the list and the milliseconds spent.
        static const QRegularExpression kChecked(QStringLiteral("looked at: (\\d+) of (\\d+) in (\\d+) ms"));
        QList<double> bareTimes;
        QList<double> engineTimes;
        QList<double> checkTimes;
        for (int i = 0; i < runs; ++i) {
            const double bare = timeProgram(QStringLiteral("ffmpeg"),
                                            {"-nostdin", "-v", "error", "-i", playlist, "-c", "copy", "-y",
                                             work.path() + QStringLiteral("/bare.mp4")});
            {
                // Cleared before each engine run, so a line left from the previous run cannot be
                // read as this one's.
                std::lock_guard lock(linesLock);
                checkedLine.clear();
            }
            const EngineRun engineRun =
                timeEngine(engine, playlist, QStringLiteral("Best Quality"), qint64(proofSeconds));
            QString line;
            {
                std::lock_guard lock(linesLock);
                line = checkedLine;
            }
            const QRegularExpressionMatch checked = kChecked.match(line);
            // An engine run that logged no such line counts as failed, like a failed time.
            if (bare <= 0 || engineRun.seconds <= 0 || !checked.hasMatch()) {
                std::fprintf(stderr, "proof run %d failed\n", i);
                return 1;
            }
            // The logged milliseconds converted to seconds: "in 1500 ms" gives 1.5.
            const double checkSeconds = checked.captured(3).toDouble() / 1000.0;
            bareTimes << bare;
            engineTimes << engineRun.seconds;
            checkTimes << checkSeconds;
            std::printf(
                "hls proof %.0f s run %d: ffmpeg by hand %.3f s, engine %.3f s (%+.0f ms); %s of %s segments "
                "looked at in %.3f s beside FFmpeg (%.2f ms a segment)\n",
                proofSeconds, i + 1, bare, engineRun.seconds, (engineRun.seconds - bare) * 1000,
                qPrintable(checked.captured(1)), qPrintable(checked.captured(2)), checkSeconds,
                checkSeconds * 1000 / std::max(1.0, checked.captured(2).toDouble()));
            std::fflush(stdout);
        }
        // The sink is removed while the mutex and the string it writes to still exist.
        Logger::removeSink(sink);
        std::printf(
            "hls proof %.0f s: median ffmpeg by hand %.3f s, engine %.3f s, median extra %+.0f ms; segments "
            "looked at in a median %.3f s while FFmpeg ran\n",
            proofSeconds, medianValue(bareTimes), medianValue(engineTimes),
            (medianValue(engineTimes) - medianValue(bareTimes)) * 1000, medianValue(checkTimes));
        QDir(proofDir).removeRecursively();
    }

    return 0;
}
