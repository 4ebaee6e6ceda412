/*
 * Turns a run's end into a result that is delivered once, queued on the event loop, and that
 * coroutines can await. complete() stamps the id and arguments, then posts a lambda that stores
 * m_result and emits completed. completion() either returns the stored result or waits for that
 * signal. endText() renders how the run ended, for messages.
 */
#include "platform/ffmpeg/ffmpeg_session.h"

#include <QCoreApplication>
#include <csignal>

#include "platform/core/next_emission.h"

namespace {
// Names common POSIX signals and shows others by number only: 15 gives "signal 15 (SIGTERM)", 99
// gives "signal 99".
QString signalText(int number) {
    const char* name = nullptr;
    switch (number) {
        case SIGHUP:
            name = "SIGHUP";
            break;
        case SIGINT:
            name = "SIGINT";
            break;
        case SIGQUIT:
            name = "SIGQUIT";
            break;
        case SIGABRT:
            name = "SIGABRT";
            break;
        case SIGKILL:
            name = "SIGKILL";
            break;
        case SIGSEGV:
            name = "SIGSEGV";
            break;
        case SIGPIPE:
            name = "SIGPIPE";
            break;
        case SIGTERM:
            name = "SIGTERM";
            break;
        default:
            break;
    }
    const QString text = QStringLiteral("signal ") + QString::number(number);
    return name ? text + QStringLiteral(" (") + QLatin1String(name) + u')' : text;
}
}  // namespace

// A cancel outranks any signal or code. A signal with a code appends the code, as in "signal 9
// (SIGKILL), exit code 1". Neither a signal nor a code gives "no exit code".
QString FFmpegSessionResult::endText() const {
    if (cancelled) {
        return QStringLiteral("cancelled");
    }
    if (endSignal) {
        const QString text = signalText(*endSignal);
        return returnCode ? text + QStringLiteral(", exit code ") + QString::number(*returnCode) : text;
    }
    return returnCode ? QStringLiteral("exit code ") + QString::number(*returnCode)
                      : QStringLiteral("no exit code");
}

std::shared_ptr<FFmpegSession> FFmpegSession::create(FFmpegSessionId id, QStringList arguments) {
    return std::shared_ptr<FFmpegSession>(new FFmpegSession(id, std::move(arguments)));
}

FFmpegSession::FFmpegSession(FFmpegSessionId id, QStringList arguments)
    : m_id(id), m_arguments(std::move(arguments)) {}

FFmpegSessionResult FFmpegSession::result() const {
    if (m_result) {
        return *m_result;
    }
    // Before the end, a default result that carries only the id and the arguments.
    FFmpegSessionResult pending;
    pending.sessionId = m_id;
    pending.arguments = m_arguments;
    return pending;
}

QCoro::Task<FFmpegSessionResult> FFmpegSession::completion() {
    // Keeps the session alive across the wait even if the caller lets go of its pointer.
    auto self = shared_from_this();
    // Checked before waiting: once the posted call has run, completed never fires again, so
    // waiting on it then would never resume.
    if (!m_result) {
        const std::optional<FFmpegSessionResult> completed =
            co_await nextEmission(this, &FFmpegSession::completed);
        if (completed) {
            FFmpegSessionResult delivered = *completed;
            co_return delivered;
        }
    }
    // Reached when the result was already stored, or when the wait yields nothing.
    co_return result();
}

void FFmpegSession::complete(FFmpegSessionResult result) {
    // m_completing, not m_result, guards against duplicates, because m_result is set only when the
    // posted call runs. A second complete() in the same turn would otherwise post twice.
    if (m_completing) {
        return;
    }
    m_completing = true;
    result.sessionId = m_id;
    result.arguments = m_arguments;
    // Posted on the application object, not on the session: the last reference may go away
    // while the waiters resume, and the session must not be the receiver being deleted.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = shared_from_this(), result = std::move(result)] {
            self->m_result = result;
            Q_EMIT self->completed(result);
        },
        Qt::QueuedConnection);
}
