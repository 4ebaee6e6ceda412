#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <coroutine>

// Awaits a QFuture and always resumes through the awaiting thread's event queue, even when
// the future has already finished. Futures of one FIFO worker therefore resume their
// awaiters in the order they finished; a ready-future shortcut would let a later result
// overtake an earlier one that is still waiting for its wake-up event.
template <class T>
class QueuedFuture {
public:
    explicit QueuedFuture(QFuture<T> future) : m_future(std::move(future)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, awaiting] {
            watcher->deleteLater();
            awaiting.resume();
        });
        watcher->setFuture(m_future);  // a finished future still reports through a posted event
    }

    T await_resume() {
        if constexpr (std::is_void_v<T>) {
            m_future.waitForFinished();
        } else {
            return m_future.result();
        }
    }

private:
    QFuture<T> m_future;
};
