/*
 * Runs ffmpeg and ffprobe as child processes tracked by session id, and probes media either
 * in-process on a worker thread or through ffprobe. launch() creates the session and registers an
 * FFmpegProcess in m_running. The process's end removes that entry and completes the session.
 * cancel() and cancelAll() stop processes with the grace period. endAll() ends them at once and
 * raises the abort flag that in-flight probes hold.
 */
#include "platform/ffmpeg/ffmpeg_session_manager.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent>
#include <atomic>

#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_process.h"
#include "platform/ffmpeg/media_probe_reader.h"

namespace {
// Atomic and pre-incremented from zero, so the first id is 1 and concurrent callers never share an
// id.
FFmpegSessionId nextSessionId() {
    static std::atomic<FFmpegSessionId> last{0};
    return ++last;
}

// Set once by instance(); the post routine reaches the manager through it.
FFmpegSessionManager* g_instance = nullptr;

void endInstanceSessions() {
    if (g_instance) {
        g_instance->endAll();
    }
}

// What a probe opens: only http(s) URLs, with the protocols they need and nothing else; any
// other text is a local file, made absolute so it can read neither as an option nor as a
// protocol.
struct ProbeInput {
    QString location;
    QString protocolWhitelist;
};

ProbeInput probeInputOf(const QString& input) {
    if (input.contains(QLatin1String("://"))) {
        const QString scheme = QUrl(input).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            throw AppException(QStringLiteral("Unsupported media address: ") + input);
        }
        return {input, QStringLiteral("http,https,tls,tcp,crypto")};
    }
    return {QFileInfo(input).absoluteFilePath(), QStringLiteral("file")};
}

// The whitelist comes before -i, so it applies to opening that input. The JSON with format and
// streams goes to standard output, which MediaProbe::fromJson reads.
QStringList ffprobeArguments(const ProbeInput& input) {
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-print_format"),
            QStringLiteral("json"),
            QStringLiteral("-show_format"),
            QStringLiteral("-show_streams"),
            QStringLiteral("-protocol_whitelist"),
            input.protocolWhitelist,
            QStringLiteral("-i"),
            input.location};
}
}  // namespace

FFmpegSessionManager& FFmpegSessionManager::instance() {
    if (!g_instance) {
        g_instance = new FFmpegSessionManager;
        // Runs from QCoreApplication's destructor; aboutToQuit covers a normal quit earlier.
        qAddPostRoutine(endInstanceSessions);
        // Without an application object yet, only the post routine ends sessions at exit.
        if (auto* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, g_instance, &FFmpegSessionManager::endAll);
        }
    }
    return *g_instance;
}

FFmpegSessionManager::FFmpegSessionManager(QObject* parent) : QObject(parent) {}

FFmpegSessionManager::~FFmpegSessionManager() {
    endAll();
}

QStringList FFmpegSessionManager::commonOptions() {
    return {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
            QStringLiteral("-progress"), QStringLiteral("pipe:1")};
}

std::shared_ptr<FFmpegSession> FFmpegSessionManager::start(const QStringList& arguments,
                                                           FFmpegStatisticsCallback onStatistics) {
    // Only a manager that probes in-process warms the probe reader, and only once per process.
    if (m_probeMethod == ProbeMethod::InProcess) {
        loadProbeReaderAhead();
    }
    // The session records the caller's arguments without the common options, so results show what
    // the caller passed. progressOnStdout is true because -progress pipe:1 is among the options.
    return launch(m_ffmpegPath, commonOptions() + arguments, arguments, true, std::move(onStatistics));
}

std::shared_ptr<FFmpegSession> FFmpegSessionManager::launch(const QString& program,
                                                            const QStringList& fullArguments,
                                                            const QStringList& callerArguments,
                                                            bool progressOnStdout,
                                                            FFmpegStatisticsCallback onStatistics) {
    const FFmpegSessionId id = nextSessionId();
    auto session = FFmpegSession::create(id, callerArguments);
    // The lambda captures the session by value, so the session lives until the process ends even
    // if the caller drops its pointer.
    auto onEnded = [this, id, session](FFmpegProcess::Outcome outcome) {
        // When endAll() has already taken the id, this finds nothing and does not schedule a
        // second deletion.
        if (FFmpegProcess* process = m_running.take(id)) {
            process->deleteLater();  // we are inside one of its signals
        }
        FFmpegSessionResult result;
        result.returnCode = outcome.returnCode;
        result.cancelled = outcome.cancelled;
        result.endSignal = outcome.endSignal;
        result.logs = std::move(outcome.logs);
        result.output = std::move(outcome.output);
        result.lastStatistics = outcome.lastStatistics;
        session->complete(std::move(result));
    };
    auto* process = new FFmpegProcess(id, program, fullArguments, progressOnStdout, std::move(onStatistics),
                                      std::move(onEnded), this);
    // Inserted before start(), so an end reported during start still finds its entry.
    m_running.insert(id, process);
    process->start();
    return session;
}

void FFmpegSessionManager::cancel(FFmpegSessionId id) {
    // value() gives null for unknown or finished ids, so those are ignored.
    if (FFmpegProcess* process = m_running.value(id)) {
        process->cancel(m_grace);
    }
}

void FFmpegSessionManager::cancelAll() {
    for (FFmpegProcess* process : std::as_const(m_running)) {
        process->cancel(m_grace);
    }
}

void FFmpegSessionManager::endAll() {
    // Raises the flag that every probe started so far holds, then installs a fresh one so probes
    // started later are not aborted.
    m_probeAbort->store(true);
    m_probeAbort = std::make_shared<std::atomic<bool>>(false);
    // The map is emptied before the loop, so a callback reached through endNow() finds no entry to
    // take.
    const auto running = std::exchange(m_running, {});
    for (FFmpegProcess* process : running) {
        process->endNow();
        process->deleteLater();  // the call may come from inside one of its callbacks
    }
}

void FFmpegSessionManager::loadProbeReaderAhead() {
    // An output is proven once ffmpeg ends: the libraries are loaded while it runs, so the
    // first proof does not pay their loading either.
    static std::atomic<bool> requested{false};
    // exchange lets only the first caller, on any thread, queue the load.
    if (!requested.exchange(true)) {
        (void)QtConcurrent::run([] { MediaProbeReader::isAvailable(); });
    }
}

QCoro::Task<MediaProbe> FFmpegSessionManager::probe(QString input) {
    ProbeInput target = probeInputOf(input);
    co_return co_await probeLocation(std::move(target.location), std::move(target.protocolWhitelist));
}

QCoro::Task<MediaProbe> FFmpegSessionManager::probeWithProtocols(QString input, QString protocolWhitelist) {
    ProbeInput target = probeInputOf(input);
    // The whitelist is "file" only for local input, so a URL keeps its web protocols whatever is
    // passed in.
    if (target.protocolWhitelist == QLatin1String("file")) {
        // Only a local file is widened: a link never has its probe read files.
        target.protocolWhitelist = std::move(protocolWhitelist);
    }
    co_return co_await probeLocation(std::move(target.location), std::move(target.protocolWhitelist));
}

QCoro::Task<MediaProbe> FFmpegSessionManager::probeLocation(QString location, QString protocolWhitelist) {
    const ProbeInput target{std::move(location), std::move(protocolWhitelist)};
    if (m_probeMethod == ProbeMethod::InProcess) {
        // Copied now, so an endAll() during the read aborts this probe, while later probes see the
        // new flag.
        std::shared_ptr<const std::atomic<bool>> abort = m_probeAbort;
        QFuture<MediaProbeReader::Outcome> reading =
            QtConcurrent::run([target, abort, timeout = m_probeTimeout] {
                return MediaProbeReader::read(target.location, target.protocolWhitelist, abort, timeout);
            });
        MediaProbeReader::Outcome outcome = co_await reading;
        if (outcome.status == MediaProbeReader::Status::Read) {
            co_return std::move(outcome.probe);
        }
        // Any status other than Read or Failed falls through to ffprobe.
        if (outcome.status == MediaProbeReader::Status::Failed) {
            throw AppException(QStringLiteral("Media cannot be read: ") + outcome.error);
        }
    }
    co_return co_await probeWithFFprobe(ffprobeArguments(target));
}

QCoro::Task<MediaProbe> FFmpegSessionManager::probeWithFFprobe(QStringList arguments) {
    // No progress options and no statistics callback: ffprobe's standard output is the JSON parsed
    // below.
    auto session = launch(m_ffprobePath, arguments, arguments, false, {});
    const FFmpegSessionResult result = co_await session->completion();
    if (!result.isSuccess()) {
        const QString reason = result.logs.trimmed();
        throw AppException(
            QStringLiteral("ffprobe failed (code %1): %2").arg(result.returnCodeText(), reason));
    }
    co_return MediaProbe::fromJson(result.output);
}
