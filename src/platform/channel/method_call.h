#pragma once

#include <QString>
#include <QVariant>
#include <exception>

struct MethodCall {
    QString method;
    QVariant arguments;
};

// An error answer: a code, a human-readable message and optional details.
struct MethodChannelError {
    QString code;
    QString message;
    QVariant details;
};

// The one answer to a method call: a value (possibly null), an error, or "not implemented"
// (also the answer when the channel has no handler).
class MethodReply {
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodReply success(QVariant value = {}) {
        return MethodReply(Kind::Success, std::move(value), {});
    }
    static MethodReply error(QString code, QString message = {}, QVariant details = {}) {
        return MethodReply(Kind::Error, {}, {std::move(code), std::move(message), std::move(details)});
    }
    static MethodReply notImplemented() { return MethodReply(Kind::NotImplemented, {}, {}); }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }
    const QVariant& value() const { return m_value; }
    const MethodChannelError& error() const { return m_error; }

private:
    MethodReply(Kind kind, QVariant value, MethodChannelError error)
        : m_kind(kind), m_value(std::move(value)), m_error(std::move(error)) {}

    Kind m_kind;
    QVariant m_value;
    MethodChannelError m_error;
};

// An error answer, thrown to the caller of MethodChannel::invokeMethod.
class PlatformException : public std::exception {
public:
    explicit PlatformException(MethodChannelError error);
    const MethodChannelError& error() const { return m_error; }
    const QString& code() const { return m_error.code; }
    const QString& message() const { return m_error.message; }
    const QVariant& details() const { return m_error.details; }
    // "PlatformException(code, message, details)"
    QString text() const;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    MethodChannelError m_error;
    QByteArray m_utf8;
};

// Nobody implements the method on that channel.
class MissingPluginException : public std::exception {
public:
    MissingPluginException(const QString& method, const QString& channel);
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QByteArray m_utf8;
};
