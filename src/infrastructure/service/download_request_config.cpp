/*
 * Maps a stored download url to the request one attempt makes. A table ties each proxy kind to its
 * name, its stored prefix and its backend stream path. The stored-url functions add or recognise
 * that prefix. buildDownloadRequestConfig uses the same table to turn a prefixed url into a JSON
 * POST to the backend, and an unprefixed one into a plain GET or an HLS read.
 */
#include "infrastructure/service/download_request_config.h"

#include "infrastructure/service/youtube_source_session.h"

namespace {
struct ProxyPrefix {
    DownloadProxyKind kind;
    QLatin1String name;
    QLatin1String prefix;
    QLatin1String streamPath;
};

// Every lookup scans this table in order, so a stored url takes the first prefix it starts with; a
// new kind needs only a new row.
constexpr ProxyPrefix kProxyPrefixes[] = {
    {DownloadProxyKind::tiktok, QLatin1String("tiktok"), QLatin1String("tiktok|"),
     QLatin1String("/tiktok/stream")},
    {DownloadProxyKind::pornhub, QLatin1String("pornhub"), QLatin1String("pornhub|"),
     QLatin1String("/pornhub/stream")},
    {DownloadProxyKind::soundcloud, QLatin1String("soundcloud"), QLatin1String("soundcloud|"),
     QLatin1String("/soundcloud/stream")},
};

const ProxyPrefix* prefixOf(DownloadProxyKind kind) {
    for (const auto& entry : kProxyPrefixes) {
        if (entry.kind == kind) {
            return &entry;
        }
    }
    return nullptr;
}
}  // namespace

DownloadProxyKind downloadProxyKindOf(const QString& storedUrl) {
    for (const auto& entry : kProxyPrefixes) {
        if (storedUrl.startsWith(entry.prefix)) {
            return entry.kind;
        }
    }
    return DownloadProxyKind::none;
}

// A proxyType naming no row, or no proxyType at all, leaves the url unchanged.
QString downloadStoredUrl(const QString& url, const std::optional<QString>& proxyType) {
    if (proxyType) {
        for (const auto& entry : kProxyPrefixes) {
            if (*proxyType == entry.name) {
                return entry.prefix + url;
            }
        }
    }
    return url;
}

QString downloadProxyStreamUrl(DownloadProxyKind kind, const QString& apiBaseUrl) {
    const ProxyPrefix* entry = prefixOf(kind);
    if (!entry) {
        return {};
    }
    QString base = apiBaseUrl;
    // Only one slash is dropped: a base ending in "//" still keeps one slash before the stream
    // path.
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base + entry->streamPath;
}

DownloadRequestConfig buildDownloadRequestConfig(const QString& storedUrl, const QString& format,
                                                 const YoutubeSourceSession* session,
                                                 const QString& apiBaseUrl) {
    DownloadRequestConfig config;
    if (session) {
        config.downloadUrl = session->activeUrl();
        config.realUrl = session->activeUrl();
        // A session's url is fetched as given; it is read as HLS only when it names .m3u8 and the
        // session is not on its proxy source.
        config.isHls = session->sourceType() != YoutubeSourceType::proxy &&
                       session->activeUrl().contains(QLatin1String(".m3u8"));
        return config;
    }
    config.proxyKind = downloadProxyKindOf(storedUrl);
    const ProxyPrefix* entry = prefixOf(config.proxyKind);
    // The prefix is stripped to give the real media url: "kind|X" gives "X".
    config.realUrl = entry ? storedUrl.mid(entry->prefix.size()) : storedUrl;
    // A prefixed url is never HLS, even when it contains .m3u8; the backend stream is fetched
    // instead.
    config.isHls = !entry && storedUrl.contains(QLatin1String(".m3u8"));
    if (entry) {
        config.downloadUrl = downloadProxyStreamUrl(config.proxyKind, apiBaseUrl);
        config.method = "POST";
        HttpHeaders headers;
        headers.set("Content-Type", "application/json");
        headers.set("Accept", "*/*");
        config.headers = headers;
        config.body = QJsonObject{{QStringLiteral("url"), config.realUrl}};
    } else {
        config.downloadUrl = config.realUrl;
    }
    // A proxied reply is moved into place as fetched unless the label asks for MP3 or the kind is
    // DownloadProxyKind::soundcloud, which always goes through processing.
    config.saveDirectly =
        entry && config.proxyKind != DownloadProxyKind::soundcloud && !format.contains(QLatin1String("MP3"));
    return config;
}
