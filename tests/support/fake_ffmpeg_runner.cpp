/*
 * Scripted FFmpeg runner. start records the arguments and takes the next queued script, or a
 * default one when the queue is empty. It posts each statistics report and then the session's end
 * to the event loop. Held sessions wait in m_held until release or cancel, and both end through
 * finish, which writes scripted output and completes the session. probe answers after an
 * event-loop turn from the probes the test set, waiting for releaseProbes while probes are held.
 */
#include "support/fake_ffmpeg_runner.h"

#include <QCoroTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include "platform/core/app_exception.h"
#include "platform/core/next_emission.h"

std::shared_ptr<FFmpegSession> FakeFFmpegRunner::start(const QStringList& arguments,
                                                       FFmpegStatisticsCallback onStatistics) {
    m_calls.append(arguments);
    if (onStart) {
        // onStart runs after the call is recorded but before a script is taken or the session
        // exists.
        onStart();
    }
    const FakeFFmpegScript script = m_scripts.isEmpty() ? FakeFFmpegScript{} : m_scripts.takeFirst();
    // m_lastId starts at 1000 and is incremented first, so ids run 1001, 1002, ...
    auto session = FFmpegSession::create(++m_lastId, arguments);
    for (const qint64 timeMs : script.statisticsTimesMs) {
        FFmpegStatistics statistics;
        statistics.sessionId = session->id();
        statistics.timeMs = timeMs;
        // Each report is posted separately, so times 100 and 200 arrive as two callbacks on later
        // turns, in order. The callback is tested for emptiness only when each one runs.
        QMetaObject::invokeMethod(
            this,
            [onStatistics, statistics] {
                if (onStatistics) {
                    onStatistics(statistics);
                }
            },
            Qt::QueuedConnection);
    }
    if (script.holdUntilReleased) {
        m_held.insert(session->id(), Held{session, script});
    } else {
        // Queued behind the statistics, like the end of a real run.
        QMetaObject::invokeMethod(
            this, [this, session, script] { finish(session, script, script.returnCode, false); },
            Qt::QueuedConnection);
    }
    return session;
}

void FakeFFmpegRunner::release(FFmpegSessionId id) {
    if (m_held.contains(id)) {
        // Unknown or already ended ids are ignored, so a second release does nothing.
        const Held held = m_held.take(id);
        finish(held.session, held.script, held.script.returnCode, false);
    }
}

void FakeFFmpegRunner::cancel(FFmpegSessionId id) {
    // Every cancel is recorded, even for a session that is not held; one already posted to finish
    // still ends with its scripted outcome.
    m_cancelled.append(id);
    if (m_held.contains(id)) {
        const Held held = m_held.take(id);
        finish(held.session, held.script, kFFmpegCancelCode, true);
    }
}

void FakeFFmpegRunner::cancelAll() {
    // The keys are copied first because cancel removes entries from m_held during the loop.
    const QList<FFmpegSessionId> ids = m_held.keys();
    for (const FFmpegSessionId id : ids) {
        cancel(id);
    }
}

void FakeFFmpegRunner::finish(const std::shared_ptr<FFmpegSession>& session, const FakeFFmpegScript& script,
                              std::optional<int> returnCode, bool cancelled) {
    // The output path is the last argument. A cancelled run writes nothing, and a file that cannot
    // be opened is skipped without error.
    if (!cancelled && script.outputBytes && !session->arguments().isEmpty()) {
        QFile output(session->arguments().last());
        if (output.open(QIODevice::WriteOnly)) {
            output.write(*script.outputBytes);
        }
    }
    FFmpegSessionResult result;
    result.returnCode = returnCode;
    result.cancelled = cancelled;
    // A cancel drops the scripted end signal, so a cancelled result never also looks stopped from
    // outside.
    result.endSignal = cancelled ? std::nullopt : script.endSignal;
    result.logs = script.logs;
    if (!script.statisticsTimesMs.isEmpty()) {
        FFmpegStatistics last;
        last.sessionId = session->id();
        // The last scripted time becomes the final statistics: times 100 and 200 give
        // lastStatistics.timeMs 200.
        last.timeMs = script.statisticsTimesMs.last();
        result.lastStatistics = last;
    }
    session->complete(std::move(result));
}

void FakeFFmpegRunner::releaseProbes() {
    m_probesHeld = false;
    // The flag is cleared before the signal, so probes asked for from now on do not wait, while
    // those already waiting resume on it.
    Q_EMIT probesReleased();
}

MediaProbe FakeFFmpegRunner::videoWithSound(qint64 durationMs) {
    MediaProbe probe;
    probe.durationMs = durationMs;
    MediaStreamInfo video;
    video.kind = MediaStreamKind::Video;
    MediaStreamInfo audio;
    audio.kind = MediaStreamKind::Audio;
    audio.index = 1;
    // Audio is given index 1; video keeps the struct's default index.
    probe.streams << video << audio;
    return probe;
}

QCoro::Task<MediaProbe> FakeFFmpegRunner::probe(QString input) {
    m_probeCalls.append(input);
    // A page reads its input as it opens; a test may drop this runner before the answer comes.
    QPointer<FakeFFmpegRunner> self(this);
    // Answer on a later event-loop turn, as a real ffprobe run would.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    // self is checked first because the runner may have been destroyed during the timer's turn.
    if (self && m_probesHeld) {
        co_await nextEmission(this, &FakeFFmpegRunner::probesReleased);
    }
    if (!self) {
        // A destroyed runner makes the task throw instead of touching its members.
        throw AppException(QStringLiteral("ffprobe failed: the runner is gone"));
    }
    // An input with no setProbe fails the way ffprobe does on a missing file.
    if (!m_probes.contains(input)) {
        throw AppException(QStringLiteral("ffprobe failed (code 1): ") + input +
                           QStringLiteral(": No such file"));
    }
    co_return m_probes.value(input);
}
