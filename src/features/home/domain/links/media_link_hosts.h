#pragma once

#include <QLatin1String>
#include <QString>

// The host texts the link tests look for and the tests themselves. Every test is a plain
// substring test on the lower-cased link (scheme, host, path and query alike), so a service
// named anywhere in a link counts.
class MediaLinkHosts {
public:
    static constexpr QLatin1String tiktokWeb{"tiktok.com"};
    static constexpr QLatin1String tiktokShort{
        "vt.tiktok"};  // the short-link host without its top-level domain
    static constexpr QLatin1String redditWeb{"reddit.com"};
    static constexpr QLatin1String redditShort{"redd.it"};
    static constexpr QLatin1String pornhubWeb{"pornhub.com"};
    static constexpr QLatin1String dailymotionWeb{"dailymotion.com"};
    static constexpr QLatin1String dailymotionShort{"dai.ly"};
    static constexpr QLatin1String youtubeWeb{"youtube.com"};
    static constexpr QLatin1String youtubeShort{"youtu.be"};
    static constexpr QLatin1String threadsWeb{"threads.net"};
    static constexpr QLatin1String threadsWebCom{"threads.com"};
    static constexpr QLatin1String soundcloudWeb{"soundcloud.com"};
    static constexpr QLatin1String instagramWeb{"instagram.com"};

    // The link names the YouTube web or short-link domain.
    static bool isYoutubeUrl(const QString& link);
    // A link to a whole YouTube playlist (not to a video opened from one).
    static bool isYoutubePlaylistUrl(const QString& link);
};
