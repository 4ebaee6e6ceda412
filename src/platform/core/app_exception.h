#pragma once

#include <QString>
#include <exception>

// The error that services let propagate. Its text form is "Exception: " + message,
// which is what users and log lines see.
class AppException : public std::exception {
public:
    explicit AppException(QString message) : m_message(std::move(message)), m_utf8(text().toUtf8()) {}

    const QString& message() const noexcept { return m_message; }
    QString text() const { return QStringLiteral("Exception: ") + m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Reading a value that was never set: a programming error, not a default.
class LateInitializationError : public std::logic_error {
public:
    explicit LateInitializationError(const QString& field)
        : std::logic_error(
              ("LateInitializationError: Field '" + field + "' has not been initialized.").toStdString()) {}
};

// Text form of any caught exception, for log lines.
QString describeException(const std::exception& error);
QString describeCurrentException();
