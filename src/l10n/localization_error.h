#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Raised when no catalogue can be had: a lookup for an unsupported language, or a request for the
// current catalogue before any locale was set.
class LocalizationError : public std::exception {
public:
    explicit LocalizationError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
