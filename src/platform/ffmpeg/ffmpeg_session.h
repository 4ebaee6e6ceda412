#pragma once

#include <QCoroTask>
#include <QObject>
#include <memory>

#include "platform/ffmpeg/ffmpeg_types.h"

// The handle of one FFmpeg run. A runner returns it at once, so the id is known (and can be
// cancelled) before the run ends; the end is delivered later from the event loop, never
// inside the call that started it. Hold the shared pointer while awaiting it.
class FFmpegSession : public QObject, public std::enable_shared_from_this<FFmpegSession> {
    Q_OBJECT
public:
    static std::shared_ptr<FFmpegSession> create(FFmpegSessionId id, QStringList arguments);

    FFmpegSessionId id() const { return m_id; }
    const QStringList& arguments() const { return m_arguments; }
    bool isFinished() const { return m_result.has_value(); }
    // The outcome; only meaningful once isFinished().
    FFmpegSessionResult result() const;

    // Waits for the end of the run (at once when it has ended).
    QCoro::Task<FFmpegSessionResult> completion();

    // For runners: records the outcome and delivers it on the next event-loop turn. Only the
    // first call counts.
    void complete(FFmpegSessionResult result);

Q_SIGNALS:
    void completed(const FFmpegSessionResult& result);

private:
    FFmpegSession(FFmpegSessionId id, QStringList arguments);

    FFmpegSessionId m_id;
    QStringList m_arguments;
    bool m_completing = false;
    std::optional<FFmpegSessionResult> m_result;
};
