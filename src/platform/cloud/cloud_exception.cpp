/*
 * Builds a cloud-layer error whose text is "[service/code] message" and stores its UTF-8 form
 * once, so what() returns a pointer valid for the object's lifetime.
 */
#include "platform/cloud/cloud_exception.h"

CloudException::CloudException(QString service, QString code, QString message)
    : m_service(std::move(service)),
      m_code(std::move(code)),
      m_message(std::move(message)),
      m_utf8(text().toUtf8()) {}

QString CloudException::text() const {
    return QStringLiteral("[") + m_service + QLatin1Char('/') + m_code + QStringLiteral("] ") + m_message;
}
