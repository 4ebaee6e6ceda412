#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <concepts>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Waiting for one emission of a signal, safe against the emissions that follow it.
//
// Deliveries are queued, so a second emission can already be on its way when the first one
// resumes the waiter. QCoro's own signal awaiter (qCoro(object, &Signal), 0.8) hands that late
// delivery to the awaiter it has just destroyed. Here every wait has a receiver of its own and
// the state a delivery touches is shared with the delivery, so nothing is freed under it.
namespace NextEmissionDetail {

template <class... Args>
struct ValueOf {
    using type = std::tuple<std::decay_t<Args>...>;
};
template <class Arg>
struct ValueOf<Arg> {
    using type = std::decay_t<Arg>;
};

template <class Value>
struct Pending {
    std::optional<Value> value;
    std::coroutine_handle<> waiter;
    bool settled = false;

    // The first answer wins (emission, time-out or the sender's end); later ones are dropped.
    void settle() {
        if (settled) {
            return;
        }
        settled = true;
        if (const std::coroutine_handle<> next = std::exchange(waiter, {})) {
            next.resume();
        }
    }
};

// One wait's receiver and timer. They leave through the event loop (deleteLater), so neither is
// deleted inside its own delivery; a delivery that still comes finds the wait settled.
class Receiver {
public:
    Receiver() : m_object(new QObject()), m_timer(new QTimer(m_object)) { m_timer->setSingleShot(true); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        for (const QMetaObject::Connection& connection : m_connections) {
            QObject::disconnect(connection);
        }
        m_timer->stop();
        m_object->deleteLater();
    }

    QObject* object() const { return m_object; }
    QTimer* timer() const { return m_timer; }
    void keep(QMetaObject::Connection connection) { m_connections.push_back(std::move(connection)); }

private:
    QObject* m_object;
    QTimer* m_timer;
    std::vector<QMetaObject::Connection> m_connections;
};

template <class Value>
class Settled {
public:
    explicit Settled(std::shared_ptr<Pending<Value>> pending) : m_pending(std::move(pending)) {}
    bool await_ready() const noexcept { return m_pending->settled; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_pending->waiter = waiter; }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<Pending<Value>> m_pending;
};

}  // namespace NextEmissionDetail

// The arguments of the next emission of `signal` by `sender` (one argument as itself, several
// as a tuple, none as an empty tuple); nothing when `timeout` (if not negative) passes first or
// the sender is destroyed first. The waiter resumes on its own thread, from the event loop,
// never inside the emission.
template <class Sender, class Owner, class... Args>
requires std::derived_from<Sender, Owner> && std::derived_from<Owner, QObject>
    QCoro::Task<std::optional<typename NextEmissionDetail::ValueOf<Args...>::type>> nextEmission(
        Sender* sender, void (Owner::*signal)(Args...),
        std::chrono::milliseconds timeout = std::chrono::milliseconds(-1)) {
    using Value = typename NextEmissionDetail::ValueOf<Args...>::type;
    if (!sender) {
        co_return std::nullopt;
    }
    auto pending = std::make_shared<NextEmissionDetail::Pending<Value>>();
    NextEmissionDetail::Receiver receiver;
    receiver.keep(QObject::connect(
        sender, signal, receiver.object(),
        [pending](const std::decay_t<Args>&... args) {
            if (!pending->settled) {
                pending->value.emplace(args...);
                pending->settle();
            }
        },
        Qt::QueuedConnection));
    receiver.keep(QObject::connect(
        sender, &QObject::destroyed, receiver.object(), [pending] { pending->settle(); },
        Qt::QueuedConnection));
    if (timeout.count() >= 0) {
        receiver.keep(QObject::connect(receiver.timer(), &QTimer::timeout, receiver.object(),
                                       [pending] { pending->settle(); }));
        receiver.timer()->start(timeout);
    }
    NextEmissionDetail::Settled<Value> settled(pending);
    co_await settled;
    std::optional<Value> value = std::move(pending->value);
    co_return value;
}
