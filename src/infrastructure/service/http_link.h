#pragma once

#include <QString>
#include <QUrl>

// Whether a link is a web one (http or https, in any case): the only links the engine reads
// itself or hands to FFmpeg, which would otherwise read files, pipes and the like.
inline bool isHttpLink(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

inline bool isHttpLink(const QString& link) {
    return isHttpLink(QUrl(link));
}
