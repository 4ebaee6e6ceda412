#pragma once

#include <QHash>
#include <QObject>
#include <atomic>
#include <chrono>

#include "platform/ffmpeg/ffmpeg_runner.h"

class FFmpegProcess;

// The real FFmpeg runner: every session is an `ffmpeg` process started through QProcess with
// an argument list (never a shell). The options "-nostdin -hide_banner -nostats -progress
// pipe:1" go before the caller's, so standard output carries the progress reports and
// standard error the log. One instance serves the process; every session still running when
// the application quits is ended, and children die with the application even when it is
// killed. Used from the UI thread only; the processes themselves run outside the event loop.
//
// probe() reads the input in-process (MediaProbeReader on a worker thread) and starts ffprobe
// only when the FFmpeg libraries cannot be loaded or ffprobe is asked for.
class FFmpegSessionManager : public QObject, public FFmpegRunner {
    Q_OBJECT
public:
    enum class ProbeMethod { InProcess, FFprobe };
    Q_ENUM(ProbeMethod)

    // The process-wide manager, created on first use and ended when the application quits.
    static FFmpegSessionManager& instance();

    explicit FFmpegSessionManager(QObject* parent = nullptr);
    ~FFmpegSessionManager() override;

    std::shared_ptr<FFmpegSession> start(const QStringList& arguments,
                                         FFmpegStatisticsCallback onStatistics = {}) override;
    void cancel(FFmpegSessionId id) override;
    void cancelAll() override;
    QCoro::Task<MediaProbe> probe(QString input) override;
    QCoro::Task<MediaProbe> probeWithProtocols(QString input, QString protocolWhitelist) override;

    // The programs to run: a name looked up in PATH or a path ("ffmpeg", "ffprobe" by default).
    void setFFmpegPath(const QString& program) { m_ffmpegPath = program; }
    QString ffmpegPath() const { return m_ffmpegPath; }
    void setFFprobePath(const QString& program) { m_ffprobePath = program; }
    QString ffprobePath() const { return m_ffprobePath; }
    void setProbeMethod(ProbeMethod method) { m_probeMethod = method; }
    ProbeMethod probeMethod() const { return m_probeMethod; }
    // How long an in-process probe may read before it gives up.
    void setProbeTimeout(std::chrono::milliseconds timeout) { m_probeTimeout = timeout; }
    // How long a cancelled process may take to close its output before it is killed.
    void setCancelGracePeriod(std::chrono::milliseconds grace) { m_grace = grace; }

    QList<FFmpegSessionId> runningSessionIds() const { return m_running.keys(); }
    // Kills and reaps every running process at once; their sessions never complete. In-process
    // probes still reading give up (they throw). For the application's exit.
    void endAll();

    // The options put before every caller's arguments.
    static QStringList commonOptions();

private:
    std::shared_ptr<FFmpegSession> launch(const QString& program, const QStringList& fullArguments,
                                          const QStringList& callerArguments, bool progressOnStdout,
                                          FFmpegStatisticsCallback onStatistics);
    QCoro::Task<MediaProbe> probeWithFFprobe(QStringList inputArguments);
    // Reads `location` (absolute, checked) with the protocols given.
    QCoro::Task<MediaProbe> probeLocation(QString location, QString protocolWhitelist);
    static void loadProbeReaderAhead();

    QString m_ffmpegPath = QStringLiteral("ffmpeg");
    QString m_ffprobePath = QStringLiteral("ffprobe");
    std::chrono::milliseconds m_grace{3000};
    ProbeMethod m_probeMethod = ProbeMethod::InProcess;
    std::chrono::milliseconds m_probeTimeout{60000};
    // Set by endAll(); each probe reads the flag that was current when it started.
    std::shared_ptr<std::atomic<bool>> m_probeAbort = std::make_shared<std::atomic<bool>>(false);
    QHash<FFmpegSessionId, FFmpegProcess*> m_running;
};
