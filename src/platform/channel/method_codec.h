#pragma once

#include <QByteArray>
#include <optional>

#include "platform/channel/method_call.h"

// Turns method calls and their answers into bytes and back. The standard codec carries any
// QVariant that QDataStream can (null, booleans, numbers, text, bytes, lists and maps of them).
class MethodCodec {
public:
    virtual ~MethodCodec() = default;
    virtual QByteArray encodeMethodCall(const MethodCall& call) const = 0;
    // Nothing when the bytes are not a method call.
    virtual std::optional<MethodCall> decodeMethodCall(const QByteArray& message) const = 0;
    virtual QByteArray encodeSuccessEnvelope(const QVariant& value) const = 0;
    virtual QByteArray encodeErrorEnvelope(const MethodChannelError& error) const = 0;
    // An empty envelope is "not implemented"; malformed bytes read as an error answer.
    virtual MethodReply decodeEnvelope(const QByteArray& envelope) const = 0;
};

class StandardMethodCodec : public MethodCodec {
public:
    static const StandardMethodCodec& instance();

    QByteArray encodeMethodCall(const MethodCall& call) const override;
    std::optional<MethodCall> decodeMethodCall(const QByteArray& message) const override;
    QByteArray encodeSuccessEnvelope(const QVariant& value) const override;
    QByteArray encodeErrorEnvelope(const MethodChannelError& error) const override;
    MethodReply decodeEnvelope(const QByteArray& envelope) const override;
};
