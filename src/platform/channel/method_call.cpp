/*
 * Builds the exception texts. Each exception keeps its text as UTF-8 bytes, so what() returns a
 * pointer that stays valid for as long as the exception lives.
 */
#include "platform/channel/method_call.h"

// m_utf8 is declared after m_error, so text() reads an error that is already initialized.
PlatformException::PlatformException(MethodChannelError error)
    : m_error(std::move(error)), m_utf8(text().toUtf8()) {}

QString PlatformException::text() const {
    // Example: code "x", message "m" and null details give "PlatformException(x, m, null)".
    const QString details = m_error.details.isNull() ? QStringLiteral("null") : m_error.details.toString();
    return QStringLiteral("PlatformException(") + m_error.code + QStringLiteral(", ") + m_error.message +
           QStringLiteral(", ") + details + QLatin1Char(')');
}

MissingPluginException::MissingPluginException(const QString& method, const QString& channel)
    : m_utf8((QStringLiteral("MissingPluginException(No implementation found for method ") + method +
              QStringLiteral(" on channel ") + channel + QLatin1Char(')'))
                 .toUtf8()) {}
