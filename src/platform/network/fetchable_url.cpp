/*
 * Accepts a URL only when it is valid, absolute, has a host, and uses http or https.
 */
#include "platform/network/fetchable_url.h"

bool isFetchableUrl(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme();  // QUrl lower-cases the scheme
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Empty text is refused before parsing.
bool isFetchableUrl(const QString& url) {
    return !url.isEmpty() && isFetchableUrl(QUrl(url));
}

std::optional<QString> fetchableUrl(const std::optional<QString>& url) {
    if (url && isFetchableUrl(*url)) {
        return url;
    }
    return std::nullopt;
}
