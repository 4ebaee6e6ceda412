#pragma once

#include <QCoroTask>
#include <memory>

#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/ffmpeg/ffmpeg_types.h"
#include "platform/ffmpeg/media_probe.h"

// Runs FFmpeg commands as sessions. Services take this interface so tests can hand in a fake;
// the process-wide one is FFmpegSessionManager.
class FFmpegRunner {
public:
    virtual ~FFmpegRunner() = default;

    // Starts ffmpeg with `arguments`, one list element per argument (paths with spaces or
    // quotes stay one argument; nothing is parsed by a shell). Returns at once with the
    // session; `onStatistics` is called on the event loop as progress reports arrive, always
    // before the session's completion, which is delivered queued.
    virtual std::shared_ptr<FFmpegSession> start(const QStringList& arguments,
                                                 FFmpegStatisticsCallback onStatistics = {}) = 0;
    // Cancels a running session: it ends with kFFmpegCancelCode and `cancelled` set, the one
    // mark of a cancel. Unknown or finished ids are ignored.
    virtual void cancel(FFmpegSessionId id) = 0;
    virtual void cancelAll() = 0;
    // Reads the format and streams of a local file or an http(s) URL, as ffprobe shows them.
    // Throws AppException when the input cannot be read.
    virtual QCoro::Task<MediaProbe> probe(QString input) = 0;
    // The same for a local file that names web links FFmpeg reads along with it (a playlist's
    // copy): read with `protocolWhitelist`, as FFmpeg's run reads it. A link keeps the web
    // protocols only. A runner that reads no protocols itself probes as probe() does.
    virtual QCoro::Task<MediaProbe> probeWithProtocols(QString input, QString protocolWhitelist) {
        Q_UNUSED(protocolWhitelist);
        return probe(std::move(input));
    }

    // start() and wait for the end.
    QCoro::Task<FFmpegSessionResult> execute(QStringList arguments,
                                             FFmpegStatisticsCallback onStatistics = {});

    // The process-wide runner: the session manager unless a test installed another.
    static FFmpegRunner& instance();
    static void setInstance(std::shared_ptr<FFmpegRunner> runner);
};
