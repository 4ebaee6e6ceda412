/*
 * Encodes calls and envelopes as a QDataStream with a fixed stream version, each starting with a
 * one-byte tag. A call is the tag, the method name and the argument QVariant. A success envelope
 * is the tag and the value, and an error envelope is the tag, code, message and details. The
 * decoders reject bytes that have the wrong tag, cause a stream error or leave data after the last
 * field.
 */
#include "platform/channel/method_codec.h"

#include <QDataStream>
#include <QIODevice>
#include <functional>

namespace {
constexpr quint8 kCall = 0x43;  // 'C'
constexpr quint8 kSuccess = 0x00;
constexpr quint8 kError = 0x01;
// A fixed version keeps both sides reading the same layout, whatever Qt's default is.
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_4;

QByteArray encode(const std::function<void(QDataStream&)>& body) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kVersion);
    body(stream);
    return bytes;
}
}  // namespace

const StandardMethodCodec& StandardMethodCodec::instance() {
    // A function-local static built on first use; the codec holds no state, so one instance serves
    // every channel.
    static const StandardMethodCodec codec;
    return codec;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) const {
    return encode([&](QDataStream& stream) { stream << kCall << call.method << call.arguments; });
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(const QByteArray& message) const {
    QDataStream stream(message);
    stream.setVersion(kVersion);
    quint8 tag = 0;
    MethodCall call;
    stream >> tag >> call.method >> call.arguments;
    // Trailing bytes after the arguments also make the message invalid, not just a short or
    // mistagged one.
    if (stream.status() != QDataStream::Ok || tag != kCall || !stream.atEnd()) {
        return std::nullopt;
    }
    return call;
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const QVariant& value) const {
    return encode([&](QDataStream& stream) { stream << kSuccess << value; });
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const MethodChannelError& error) const {
    return encode(
        [&](QDataStream& stream) { stream << kError << error.code << error.message << error.details; });
}

MethodReply StandardMethodCodec::decodeEnvelope(const QByteArray& envelope) const {
    // Empty is checked first because it cannot carry a tag.
    if (envelope.isEmpty()) {
        return MethodReply::notImplemented();
    }
    QDataStream stream(envelope);
    stream.setVersion(kVersion);
    // 0xff matches neither tag, so a failed read falls through to the decode_error answer.
    quint8 tag = 0xff;
    stream >> tag;
    if (tag == kSuccess) {
        QVariant value;
        stream >> value;
        if (stream.status() == QDataStream::Ok && stream.atEnd()) {
            return MethodReply::success(std::move(value));
        }
    } else if (tag == kError) {
        MethodChannelError error;
        stream >> error.code >> error.message >> error.details;
        if (stream.status() == QDataStream::Ok && stream.atEnd()) {
            return MethodReply::error(std::move(error.code), std::move(error.message),
                                      std::move(error.details));
        }
    }
    // Reached for an unknown tag, or for a known tag whose body failed to read or had trailing
    // bytes.
    return MethodReply::error(QStringLiteral("decode_error"),
                              QStringLiteral("The answer could not be decoded."));
}
