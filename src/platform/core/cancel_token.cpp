#include "platform/core/cancel_token.h"

#include "platform/core/cancel_token_state.h"

#include <atomic>
#include <memory>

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
    // Connect first, then look at the flag: a cancel from another thread between the two is
    // then seen by one of them, never by neither. The callback runs once either way.
    auto fired = std::make_shared<std::atomic_bool>(false);
    auto shared = std::make_shared<std::function<void()>>(std::move(callback));
    auto fire = [fired, shared] {
        if (!fired->exchange(true)) {
            (*shared)();
        }
    };
    // Keep the state alive as long as the connection can fire.
    auto state = m_state;
    QMetaObject::Connection connection =
        QObject::connect(state.get(), &State::triggered, context, [state, fire] { fire(); });
    if (isCancelled()) {
        QObject::disconnect(connection);
        fire();
        return {};
    }
    return connection;
}
