#pragma once

#include <QHash>
#include <QObject>
#include <functional>
#include <optional>

#include "platform/ffmpeg/ffmpeg_runner.h"

// How one fake session behaves.
struct FakeFFmpegScript {
    std::optional<int> returnCode = 0;
    QString logs{};
    // The signal of a run stopped from outside (never a cancel of the caller's).
    std::optional<int> endSignal{};
    QList<qint64> statisticsTimesMs{};  // reported in order, each as its own statistics report
    // When set, written to the last argument (the output path) before the end, unless the
    // session is cancelled: a failing encoder leaves what it wrote.
    std::optional<QByteArray> outputBytes{};
    // Stays running until cancel() or release(), so a test can act while it runs.
    bool holdUntilReleased = false;
};

// A scripted FFmpegRunner: records every argument list and answers with the scripts queued
// by the test, in order (sessions beyond the queue succeed with an empty log). Like the real
// runner it answers start() at once and delivers statistics and the end queued.
class FakeFFmpegRunner : public QObject, public FFmpegRunner {
    Q_OBJECT
public:
    void enqueue(FakeFFmpegScript script) { m_scripts.append(std::move(script)); }
    // What ffprobe says of a video with a sound track (streams 0 and 1) lasting `durationMs`.
    static MediaProbe videoWithSound(qint64 durationMs = 2000);
    // Probing an input without a probe set here throws like a failing ffprobe.
    void setProbe(const QString& input, MediaProbe probe) { m_probes.insert(input, std::move(probe)); }

    // Probes asked for from now on wait until releaseProbes(), so a test can act while one is
    // still being read.
    void holdProbes() { m_probesHeld = true; }
    void releaseProbes();

    // Called inside start(), before the caller has the session: what happens while a session
    // is being started.
    std::function<void()> onStart;

    QList<QStringList> calls() const { return m_calls; }
    QStringList probeCalls() const { return m_probeCalls; }
    QList<FFmpegSessionId> cancelledIds() const { return m_cancelled; }
    QList<FFmpegSessionId> runningIds() const { return m_held.keys(); }
    // Ends a held session with its scripted outcome.
    void release(FFmpegSessionId id);

    std::shared_ptr<FFmpegSession> start(const QStringList& arguments,
                                         FFmpegStatisticsCallback onStatistics = {}) override;
    void cancel(FFmpegSessionId id) override;
    void cancelAll() override;
    QCoro::Task<MediaProbe> probe(QString input) override;

Q_SIGNALS:
    void probesReleased();

private:
    struct Held {
        std::shared_ptr<FFmpegSession> session;
        FakeFFmpegScript script;
    };
    void finish(const std::shared_ptr<FFmpegSession>& session, const FakeFFmpegScript& script,
                std::optional<int> returnCode, bool cancelled);

    QList<FakeFFmpegScript> m_scripts;
    QHash<QString, MediaProbe> m_probes;
    QList<QStringList> m_calls;
    QStringList m_probeCalls;
    QList<FFmpegSessionId> m_cancelled;
    QHash<FFmpegSessionId, Held> m_held;
    FFmpegSessionId m_lastId = 1000;
    bool m_probesHeld = false;
};
