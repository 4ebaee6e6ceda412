#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

// A multi-listener event stream. Events are delivered queued, in order, only to the
// listeners subscribed when the event was added (no replay to late listeners).
template <class T>
class EventStream {
    // Declared before Subscription names it: a member of the current instantiation is looked up
    // where it is used, and clang rejects one that is only declared further down.
    struct Hub;

public:
    using Listener = std::function<void(const T&)>;

    class Subscription {
    public:
        Subscription() = default;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept {
            cancel();
            m_hub = std::move(other.m_hub);
            m_id = other.m_id;
            other.m_id = 0;
            return *this;
        }
        ~Subscription() { cancel(); }

        void cancel() {
            if (auto hub = m_hub.lock()) {
                hub->listeners.erase(m_id);
            }
            m_hub.reset();
            m_id = 0;
        }
        bool isActive() const { return !m_hub.expired() && m_id != 0; }

    private:
        friend class EventStream;
        std::weak_ptr<Hub> m_hub;
        quint64 m_id = 0;
    };

    EventStream() : m_hub(std::make_shared<Hub>()) {}

    // `context` bounds the delivery thread and lifetime: events are posted to its thread and
    // dropped once it is destroyed.
    [[nodiscard]] Subscription listen(QObject* context, Listener listener) {
        Subscription subscription;
        const quint64 id = ++m_hub->nextId;
        m_hub->listeners.emplace(id, Entry{QPointer<QObject>(context), std::move(listener)});
        subscription.m_hub = m_hub;
        subscription.m_id = id;
        return subscription;
    }

    void add(const T& event) {
        for (const auto& [id, entry] : m_hub->listeners) {
            if (!entry.context) {
                continue;
            }
            std::weak_ptr<Hub> weakHub = m_hub;
            QMetaObject::invokeMethod(
                entry.context.data(),
                [weakHub, id = id, event] {
                    auto hub = weakHub.lock();
                    if (!hub) {
                        return;
                    }
                    auto it = hub->listeners.find(id);
                    if (it != hub->listeners.end() && it->second.context) {
                        auto listener = it->second.listener;  // the listener may cancel itself
                        listener(event);
                    }
                },
                Qt::QueuedConnection);
        }
    }

    int listenerCount() const { return static_cast<int>(m_hub->listeners.size()); }

private:
    struct Entry {
        QPointer<QObject> context;
        Listener listener;
    };
    struct Hub {
        std::map<quint64, Entry> listeners;
        quint64 nextId = 0;
    };
    std::shared_ptr<Hub> m_hub;
};
