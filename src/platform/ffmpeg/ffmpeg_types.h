#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Value types shared by every FFmpeg runner (the real one over QProcess and test fakes).

using FFmpegSessionId = qint64;

// The return code a cancelled session reports, whatever the process itself returned. ffmpeg
// also exits 255 when something else stops it with SIGTERM, so the code alone never says who
// stopped a run: FFmpegSessionResult::cancelled does.
inline constexpr int kFFmpegCancelCode = 255;

// One report of ffmpeg's -progress stream.
struct FFmpegStatistics {
    FFmpegSessionId sessionId = 0;
    qint64 timeMs = 0;         // processed media time of the output
    qint64 size = -1;          // bytes written so far; -1 when not reported
    double speed = 0;          // multiple of real time; 0 when not reported
    qint64 frame = 0;          // video frames written so far
    double bitrate = 0;        // kbit/s of the output so far; 0 when not reported
    bool finalReport = false;  // the last report of the run ("progress=end")

    bool operator==(const FFmpegStatistics&) const = default;
};

using FFmpegStatisticsCallback = std::function<void(const FFmpegStatistics&)>;

// How a session ended.
struct FFmpegSessionResult {
    FFmpegSessionId sessionId = 0;
    QStringList arguments;  // as the caller gave them, without the layer's own options
    // The process's exit code; kFFmpegCancelCode after a cancel; none when the program could
    // not be started or crashed.
    std::optional<int> returnCode;
    // This application asked for the stop (a cancel by session id). Only then is the run a
    // cancel; a stop from outside (a user's kill, the OOM killer) is a failure.
    bool cancelled = false;
    // The signal that ended a run nobody here asked to stop: the one that killed the process,
    // or the one ffmpeg says it stopped on before exiting 255.
    std::optional<int> endSignal;
    QString logs;       // the whole log (standard error), or the reason it could not run
    QByteArray output;  // standard output of programs that do not report progress there
    std::optional<FFmpegStatistics> lastStatistics;

    bool isSuccess() const { return returnCode == 0; }
    bool isCancel() const { return cancelled; }
    // "null" when there is no code, else the code in decimal.
    QString returnCodeText() const {
        return returnCode ? QString::number(*returnCode) : QStringLiteral("null");
    }
    // How the run ended, for a failure's text: "exit code 1", "signal 9 (SIGKILL)", "signal 15
    // (SIGTERM), exit code 255", "cancelled", "no exit code".
    QString endText() const;
};

Q_DECLARE_METATYPE(FFmpegStatistics)
Q_DECLARE_METATYPE(FFmpegSessionResult)
