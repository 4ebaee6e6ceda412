/*
 * Builds the outgoing URL and body of an HttpRequest. joinUrl joins base and path as text, and uri
 * adds the query parameters, percent-encoded, after any query the path already has. encodedBody
 * picks between the JSON value and the raw data.
 */
#include "platform/network/http_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
bool hasScheme(const QString& path) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(path).hasMatch();
}
}  // namespace

QString joinUrl(const QString& baseUrl, const QString& path) {
    if (hasScheme(path) || baseUrl.isEmpty()) {
        return path;
    }
    if (path.isEmpty()) {
        return baseUrl;
    }
    const bool baseSlash = baseUrl.endsWith(QLatin1Char('/'));
    const bool pathSlash = path.startsWith(QLatin1Char('/'));
    if (baseSlash && pathSlash) {
        return baseUrl + path.mid(1);
    }
    if (!baseSlash && !pathSlash && !path.startsWith(QLatin1Char('?'))) {
        return baseUrl + QLatin1Char('/') + path;
    }
    return baseUrl + path;
}

QUrl HttpRequest::uri() const {
    QUrl url(joinUrl(baseUrl, path));
    if (queryParameters.isEmpty()) {
        return url;
    }
    // The existing query is kept in its encoded form and extended with key=value pairs. Example:
    // path "/x?a=1" with parameter b = "c d" gives the query "a=1&b=c%20d".
    QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    for (const auto& [key, value] : queryParameters) {
        if (!query.isEmpty()) {
            query += '&';
        }
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QByteArray HttpRequest::encodedBody() const {
    if (json.isUndefined()) {
        return data;
    }
    if (json.isObject()) {
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    }
    if (json.isArray()) {
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    }
    // A scalar: encode it inside an array and take the element's text.
    const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    // Strips the array's brackets. Example: 5 encodes as "[5]" and yields "5", and a string keeps
    // its quotes.
    return wrapped.mid(1, wrapped.size() - 2);
}
