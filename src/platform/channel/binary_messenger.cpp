/*
 * Routes encoded messages to per-channel handlers on the event loop and gives each sender callback
 * one answer. send() wraps the callback in a shared PendingReply, queues the handler lookup, and
 * hands the handler a reply function that shares that PendingReply. When the last copy is
 * released, an unanswered reply answers with an error. A process-wide slot holds the default
 * messenger and is cleared when that messenger is destroyed.
 */
#include "platform/channel/binary_messenger.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

#include "platform/channel/method_codec.h"
#include "platform/logging/logger.h"

namespace {
// QPointer makes the slot read null once the messenger object is deleted.
QPointer<BinaryMessenger>& defaultSlot() {
    static QPointer<BinaryMessenger> messenger;
    return messenger;
}

// Without a QCoreApplication the work is dropped and the callback never runs.
void deliverQueued(std::function<void()> work) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    }
}

// The sender's callback, answered once: the first reply counts, later ones are dropped, and a
// reply let go of without an answer answers with an error.
class PendingReply {
public:
    PendingReply(QString channel, BinaryMessenger::BinaryReply callback)
        : m_channel(std::move(channel)), m_callback(std::move(callback)) {}
    // Runs when the last shared copy is released, that is, the queued lambda and every reply
    // function handed to the handler.
    ~PendingReply() {
        if (!m_answered) {
            answer(StandardMethodCodec::instance().encodeErrorEnvelope(
                {QStringLiteral("reply_dropped"),
                 QStringLiteral("The handler of ") + m_channel +
                     QStringLiteral(" finished without answering."),
                 {}}));
        }
    }

    void answer(const QByteArray& envelope) {
        if (m_answered) {
            Logger::debug(QStringLiteral("⚠️ [BinaryMessenger] A second answer on ") + m_channel +
                          QStringLiteral(" was dropped."));
            return;
        }
        // Set before delivering, so any further answer is treated as the second one.
        m_answered = true;
        if (m_callback) {
            // The callback is moved out and runs on a later event-loop turn, never inside the
            // handler's own call.
            deliverQueued([callback = std::move(m_callback), envelope] { callback(envelope); });
        }
    }

private:
    QString m_channel;
    BinaryMessenger::BinaryReply m_callback;
    bool m_answered = false;
};
}  // namespace

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() {
    if (defaultSlot() == this) {
        defaultSlot() = nullptr;
    }
}

void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    if (handler) {
        m_handlers.insert(channel, std::move(handler));
    } else {
        m_handlers.remove(channel);
    }
}

bool BinaryMessenger::hasMessageHandler(const QString& channel) const {
    return m_handlers.contains(channel);
}

void BinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReply callback) {
    auto pending = std::make_shared<PendingReply>(channel, std::move(callback));
    QMetaObject::invokeMethod(
        this,
        [this, channel, message, pending]() mutable {
            const auto it = m_handlers.constFind(channel);
            if (it == m_handlers.cend()) {
                // An empty envelope, which decodeEnvelope reads as not implemented.
                pending->answer({});
                return;
            }
            const BinaryMessageHandler handler = it.value();  // the handler may replace itself
            try {
                handler(message, [pending](const QByteArray& envelope) { pending->answer(envelope); });
            } catch (const std::exception& error) {
                pending->answer(StandardMethodCodec::instance().encodeErrorEnvelope(
                    {QStringLiteral("handler_error"), QString::fromUtf8(error.what()), {}}));
            }
        },
        Qt::QueuedConnection);
}

BinaryMessenger* BinaryMessenger::defaultMessenger() {
    return defaultSlot();
}

void BinaryMessenger::setDefaultMessenger(BinaryMessenger* messenger) {
    defaultSlot() = messenger;
}
