#include "platform/ffmpeg/ffmpeg_session.h"

#include <QCoreApplication>
#include <QCoroSignal>

std::shared_ptr<FFmpegSession> FFmpegSession::create(FFmpegSessionId id, QStringList arguments) {
    return std::shared_ptr<FFmpegSession>(new FFmpegSession(id, std::move(arguments)));
}

FFmpegSession::FFmpegSession(FFmpegSessionId id, QStringList arguments)
    : m_id(id), m_arguments(std::move(arguments)) {}

FFmpegSessionResult FFmpegSession::result() const {
    if (m_result) {
        return *m_result;
    }
    FFmpegSessionResult pending;
    pending.sessionId = m_id;
    pending.arguments = m_arguments;
    return pending;
}

QCoro::Task<FFmpegSessionResult> FFmpegSession::completion() {
    // Keeps the session alive across the wait even if the caller lets go of its pointer.
    auto self = shared_from_this();
    if (!m_result) {
        co_return co_await qCoro(this, &FFmpegSession::completed);
    }
    co_return *m_result;
}

void FFmpegSession::complete(FFmpegSessionResult result) {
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
