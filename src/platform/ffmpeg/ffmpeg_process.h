#pragma once

#include <QObject>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <functional>

#include "platform/ffmpeg/ffmpeg_progress_parser.h"
#include "platform/ffmpeg/ffmpeg_types.h"

// Drives one ffmpeg or ffprobe process for the session manager: starts it with an argument
// list (no shell), stdin on the null device, collects standard error as the log, reads the
// progress stream (or plain output) from standard output, and reports the end once.
class FFmpegProcess : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        std::optional<int> returnCode;
        bool cancelled = false;  // the run was stopped by cancel()
        std::optional<int> endSignal;
        QString logs;
        QByteArray output;
        std::optional<FFmpegStatistics> lastStatistics;
    };
    using EndCallback = std::function<void(Outcome)>;

    // `progressOnStdout`: standard output is the "-progress pipe:1" stream (ffmpeg), otherwise
    // it is collected as the outcome's output (ffprobe).
    FFmpegProcess(FFmpegSessionId id, QString program, QStringList arguments, bool progressOnStdout,
                  FFmpegStatisticsCallback onStatistics, EndCallback onEnded, QObject* parent = nullptr);
    ~FFmpegProcess() override;

    void start();
    // Asks the process to stop (SIGTERM lets ffmpeg close its output cleanly), then kills it
    // when it is still there after `grace`. The run then reports kFFmpegCancelCode, marked
    // cancelled; any other end (a signal from outside included) is reported as it happened.
    void cancel(std::chrono::milliseconds grace);
    // Ends the process at once and reaps it, reporting nothing (the application is leaving).
    void endNow();
    bool isCancelled() const { return m_cancelled; }

private:
    void readProgress();
    void readLog();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void end(Outcome outcome);
    // The signal ffmpeg names in its own closing line when something stopped it
    // ("Exiting normally, received signal 15."); it then exits 255.
    static std::optional<int> signalNamedIn(const QString& logs);

    FFmpegSessionId m_id;
    QProcess m_process;
    QTimer m_killTimer;
    bool m_progressOnStdout;
    FFmpegProgressParser m_parser;
    FFmpegStatisticsCallback m_onStatistics;
    EndCallback m_onEnded;
    QByteArray m_log;
    QByteArray m_output;
    std::optional<FFmpegStatistics> m_lastStatistics;
    bool m_cancelled = false;
    bool m_ended = false;
};
