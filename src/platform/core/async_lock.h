#pragma once

#include <coroutine>
#include <deque>

// A first-come, first-served lock for coroutines on one thread. `co_await lock.lock()`
// returns once the caller holds it; unlock() hands it straight to the longest waiter and
// resumes that waiter before returning. Whoever locks must unlock on every path.
// (Waiting on a signal instead is not safe here: a queued signal that fires twice can reach
// an awaiter that is already gone.)
class AsyncLock {
public:
    AsyncLock() = default;
    AsyncLock(const AsyncLock&) = delete;
    AsyncLock& operator=(const AsyncLock&) = delete;

    class Awaiter {
    public:
        explicit Awaiter(AsyncLock& lock) : m_lock(lock) {}
        bool await_ready() noexcept {
            if (m_lock.m_locked) {
                return false;
            }
            m_lock.m_locked = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { m_lock.m_waiters.push_back(waiter); }
        void await_resume() noexcept {}

    private:
        AsyncLock& m_lock;
    };

    [[nodiscard]] Awaiter lock() { return Awaiter(*this); }

    // Takes the lock when it is free, without waiting.
    bool tryLock() {
        if (m_locked) {
            return false;
        }
        m_locked = true;
        return true;
    }

    void unlock() {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        next.resume();  // the lock passes on without being released
    }

    bool isLocked() const { return m_locked; }
    bool hasWaiters() const { return !m_waiters.empty(); }

private:
    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
