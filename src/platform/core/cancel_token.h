#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Shared cancellation flag. Copies share one state; cancel() is idempotent and
// notifies the registered callbacks once, on the thread that cancels.
class CancelToken {
public:
    CancelToken();

    void cancel(const QString& reason = {});
    bool isCancelled() const;
    QString reason() const;

    // Calls `callback` when the token is cancelled (at once if it already is). The
    // connection ends when `context` is destroyed.
    QMetaObject::Connection onCancel(QObject* context, std::function<void()> callback) const;

    bool operator==(const CancelToken& other) const { return m_state == other.m_state; }

private:
    class State;
    std::shared_ptr<State> m_state;
};
