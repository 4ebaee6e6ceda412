#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A failure of the cloud layer. Its text is "[service/code] message", e.g.
// "[remote-config/fetch-timeout] ...", which is what the services write to the log.
class CloudException : public std::exception {
public:
    CloudException(QString service, QString code, QString message);

    const QString& service() const noexcept { return m_service; }
    const QString& code() const noexcept { return m_code; }
    const QString& message() const noexcept { return m_message; }
    QString text() const;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_service;
    QString m_code;
    QString m_message;
    QByteArray m_utf8;
};
