#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_call.h"
#include "platform/channel/method_codec.h"

// The handler's side of one call: answer it once with success, error or notImplemented.
// Copies share the call; only the first answer counts.
class MethodResult {
public:
    MethodResult(BinaryMessenger::BinaryReply reply, const MethodCodec* codec);

    void success(const QVariant& value = {}) const;
    void error(const QString& code, const QString& message = {}, const QVariant& details = {}) const;
    void notImplemented() const;

private:
    BinaryMessenger::BinaryReply m_reply;
    const MethodCodec* m_codec;
};

// A named channel of method calls over a messenger. App invokes; the host sets the handler.
class MethodChannel {
public:
    using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;

    // Without a messenger the channel uses BinaryMessenger::defaultMessenger() at each call.
    explicit MethodChannel(QString name, BinaryMessenger* messenger = nullptr,
                           const MethodCodec* codec = &StandardMethodCodec::instance());

    const QString& name() const { return m_name; }

    // Sends the call and waits for its one answer. Without any messenger the answer is "not
    // implemented".
    QCoro::Task<MethodReply> invoke(QString method, QVariant arguments = {}) const;
    // The same, as a value: an error answer throws PlatformException, "not implemented"
    // throws MissingPluginException.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    // An empty handler removes it. Calls that cannot be decoded are answered with an error.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    BinaryMessenger* messenger() const;

    QString m_name;
    QPointer<BinaryMessenger> m_messenger;
    bool m_usesDefault;
    const MethodCodec* m_codec;
};
