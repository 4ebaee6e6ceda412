/*
 * Turns method calls into messenger traffic in both directions. invoke() encodes the call, sends
 * it, and suspends on a ReplyAwaiter until the messenger's callback decodes the envelope into
 * shared State. invokeMethod() turns error and not-implemented replies into exceptions.
 * setMethodCallHandler() installs a messenger handler that decodes incoming calls. It gives the
 * handler a MethodResult that encodes the answer with the same codec.
 */
#include "platform/channel/method_channel.h"

#include <coroutine>
#include <optional>

namespace {
// Waits for a callback to deliver the answer. If the waiting coroutine goes away first,
// the late answer finds no one to resume.
class ReplyAwaiter {
public:
    // Shared between the awaiter and the send callback, so a reply that arrives after the
    // coroutine is gone still writes into live memory.
    struct State {
        std::optional<MethodReply> reply;
        std::coroutine_handle<> waiter;
    };

    explicit ReplyAwaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ReplyAwaiter(const ReplyAwaiter& other) : m_state(other.m_state) {}
    ReplyAwaiter& operator=(const ReplyAwaiter&) = delete;
    // Clearing the waiter lets a later deliver() store the reply without resuming a destroyed
    // coroutine.
    ~ReplyAwaiter() {
        if (m_suspended) {
            m_state->waiter = nullptr;
        }
    }

    // If the reply arrived before the co_await, the coroutine continues without suspending.
    bool await_ready() const noexcept { return m_state->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept {
        m_state->waiter = waiter;
        m_suspended = true;
    }
    MethodReply await_resume() { return *m_state->reply; }

    static void deliver(const std::shared_ptr<State>& state, MethodReply reply) {
        state->reply = std::move(reply);
        // exchange clears the handle before resuming, so a second delivery cannot resume the same
        // coroutine again.
        if (auto waiter = std::exchange(state->waiter, nullptr)) {
            waiter.resume();
        }
    }

private:
    std::shared_ptr<State> m_state;
    bool m_suspended = false;
};
}  // namespace

MethodResult::MethodResult(BinaryMessenger::BinaryReply reply, const MethodCodec* codec)
    : m_reply(std::move(reply)), m_codec(codec) {}

void MethodResult::success(const QVariant& value) const {
    m_reply(m_codec->encodeSuccessEnvelope(value));
}

void MethodResult::error(const QString& code, const QString& message, const QVariant& details) const {
    m_reply(m_codec->encodeErrorEnvelope({code, message, details}));
}

void MethodResult::notImplemented() const {
    // Empty bytes are the messenger's not-implemented answer.
    m_reply({});
}

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger, const MethodCodec* codec)
    : m_name(std::move(name)), m_messenger(messenger), m_usesDefault(messenger == nullptr), m_codec(codec) {}

BinaryMessenger* MethodChannel::messenger() const {
    return m_usesDefault ? BinaryMessenger::defaultMessenger() : m_messenger.data();
}

QCoro::Task<MethodReply> MethodChannel::invoke(QString method, QVariant arguments) const {
    BinaryMessenger* target = messenger();
    if (!target) {
        co_return MethodReply::notImplemented();
    }
    auto state = std::make_shared<ReplyAwaiter::State>();
    // The codec pointer is captured by value, so the callback does not reach through this channel.
    const MethodCodec* codec = m_codec;
    target->send(m_name, codec->encodeMethodCall({std::move(method), std::move(arguments)}),
                 [state, codec](const QByteArray& envelope) {
                     ReplyAwaiter::deliver(state, codec->decodeEnvelope(envelope));
                 });
    co_return co_await ReplyAwaiter(state);
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    // The name is copied before the first suspension, so the exception text does not read the
    // channel after resuming.
    const QString name = m_name;
    const MethodReply reply = co_await invoke(method, std::move(arguments));
    if (reply.isError()) {
        throw PlatformException(reply.error());
    }
    if (reply.isNotImplemented()) {
        throw MissingPluginException(method, name);
    }
    co_return reply.value();
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
    BinaryMessenger* target = messenger();
    // With no messenger at all, the handler is not installed and nothing reports it.
    if (!target) {
        return;
    }
    if (!handler) {
        target->setMessageHandler(m_name, {});
        return;
    }
    const MethodCodec* codec = m_codec;
    target->setMessageHandler(m_name, [handler = std::move(handler), codec](
                                          const QByteArray& message, BinaryMessenger::BinaryReply reply) {
        // A malformed call is answered with a decode_error envelope and never reaches the handler.
        const std::optional<MethodCall> call = codec->decodeMethodCall(message);
        if (!call) {
            reply(codec->encodeErrorEnvelope({QStringLiteral("decode_error"),
                                              QStringLiteral("The method call could not be decoded."),
                                              {}}));
            return;
        }
        handler(*call, MethodResult(std::move(reply), codec));
    });
}
