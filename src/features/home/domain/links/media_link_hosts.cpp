#include "features/home/domain/links/media_link_hosts.h"

bool MediaLinkHosts::isYoutubeUrl(const QString& link) {
    const QString lower = link.toLower();
    return lower.contains(youtubeWeb) || lower.contains(youtubeShort);
}

bool MediaLinkHosts::isYoutubePlaylistUrl(const QString& link) {
    const QString lower = link.trimmed().toLower();
    if (!lower.contains(youtubeWeb) && !lower.contains(youtubeShort)) {
        return false;
    }
    if (lower.contains(QLatin1String("/playlist"))) {
        return true;
    }
    if (!lower.contains(QLatin1String("list="))) {
        return false;
    }
    // A video opened from a playlist still names the video.
    for (const QLatin1String videoMark :
         {QLatin1String("v="), QLatin1String("/watch"), QLatin1String("/shorts"), QLatin1String("/embed")}) {
        if (lower.contains(videoMark)) {
            return false;
        }
    }
    // A short link names its video in the path.
    return !lower.contains(QString(youtubeShort) + QLatin1Char('/'));
}
