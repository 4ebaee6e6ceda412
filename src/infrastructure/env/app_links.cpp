/*
 * Reads the support address and the store page from run-time settings and checks each before use,
 * returning nothing when a setting is empty or malformed. mailtoUri builds the mail link from an
 * address and a subject.
 */
#include "infrastructure/env/app_links.h"

#include <QRegularExpression>

#include "platform/network/fetchable_url.h"
#include "platform/settings/runtime_settings.h"

bool AppLinks::isPlainAddress(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"));
    return pattern.match(text).hasMatch();
}

std::optional<QString> AppLinks::supportEmail() {
    const QString address = RuntimeSettings::value(QStringLiteral("support_email")).trimmed();
    if (!isPlainAddress(address)) {
        return std::nullopt;
    }
    return address;
}

std::optional<QUrl> AppLinks::storePageUrl() {
    const QString url = RuntimeSettings::value(QStringLiteral("store_page_url")).trimmed();
    if (!isFetchableUrl(url)) {
        return std::nullopt;
    }
    return QUrl(url);
}

QUrl AppLinks::mailtoUri(const QString& address, const QString& subject) {
    QByteArray query = QUrl::toPercentEncoding(subject);
    // toPercentEncoding writes a space as "%20", and this line turns it into "+"; for example, "Hi
    // there" becomes "Hi+there".
    query.replace("%20", "+");
    // "@" is left unencoded in the address.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject=" + query;
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}
