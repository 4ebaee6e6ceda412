#pragma once

#include <QJsonObject>
#include <QString>
#include <expected>

// The error value of link resolution. Three kinds, told apart by kind(); two failures are equal
// when kind and message are equal. ServerFailure, TimeoutFailure and NetworkFailure only build
// a Failure of their kind, so a Failure can be copied and returned by value without slicing.
class Failure {
public:
    enum class Kind { server, network, timeout };

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

    bool isServer() const { return m_kind == Kind::server; }
    bool isNetwork() const { return m_kind == Kind::network; }
    bool isTimeout() const { return m_kind == Kind::timeout; }

    // "ServerFailure(message)" and so on, for log lines and test output.
    QString toString() const;

    bool operator==(const Failure&) const = default;

protected:
    Failure(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

private:
    Kind m_kind;
    QString m_message;
};

// The backend answered with an error body that carries a "message".
class ServerFailure : public Failure {
public:
    explicit ServerFailure(QString message) : Failure(Kind::server, std::move(message)) {}
    // Reads "message" as a required string; throws FormatError otherwise.
    static ServerFailure fromJson(const QJsonObject& json);
};

// Every failure that is neither a server message nor a time-out.
class NetworkFailure : public Failure {
public:
    NetworkFailure() : Failure(Kind::network, QStringLiteral("network")) {}
};

// A connection, send or receive time-out, or a server error status (500 and above).
class TimeoutFailure : public Failure {
public:
    TimeoutFailure() : Failure(Kind::timeout, QStringLiteral("timeout")) {}
};

// What link resolution answers: a value or a Failure.
template <class T>
using FailureOr = std::expected<T, Failure>;
