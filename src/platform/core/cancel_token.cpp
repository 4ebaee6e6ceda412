#include "platform/core/cancel_token.h"

#include "platform/core/cancel_token_state.h"

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel(const QString& reason) {
    if (m_state->cancelled.exchange(true)) {
        return;
    }
    {
        std::lock_guard lock(m_state->mutex);
        m_state->reason = reason;
    }
    Q_EMIT m_state->triggered();
}

bool CancelToken::isCancelled() const {
    return m_state->cancelled.load();
}

QString CancelToken::reason() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->reason;
}

QMetaObject::Connection CancelToken::onCancel(QObject* context, std::function<void()> callback) const {
    if (isCancelled()) {
        callback();
        return {};
    }
    // Keep the state alive as long as the connection can fire.
    auto state = m_state;
    return QObject::connect(state.get(), &State::triggered, context,
                            [state, callback = std::move(callback)] { callback(); });
}
