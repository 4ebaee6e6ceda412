#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "platform/network/http_headers.h"

class YoutubeSourceSession;

// The backend proxy stream a stored url names by its prefix.
enum class DownloadProxyKind { none, tiktok, pornhub, soundcloud };

// The plan of one download attempt.
struct DownloadRequestConfig {
    QString downloadUrl;  // what the HTTP client fetches
    QByteArray method = "GET";
    std::optional<HttpHeaders> headers;
    std::optional<QJsonObject> body;
    // No HTTP transfer: FFmpeg reads `realUrl` itself.
    bool isHls = false;
    // The fetched file is moved into place without processing.
    bool saveDirectly = false;
    QString realUrl;  // the media URL without any proxy prefix
    DownloadProxyKind proxyKind = DownloadProxyKind::none;

    bool operator==(const DownloadRequestConfig&) const = default;
};

// The proxy kind of a stored url ("tiktok|", "pornhub|" or "soundcloud|" prefix).
DownloadProxyKind downloadProxyKindOf(const QString& storedUrl);
// The stored url for a new download without a YouTube session: the proxy prefix of
// `proxyType` ("tiktok", "pornhub", "soundcloud") before the url, or the url itself.
QString downloadStoredUrl(const QString& url, const std::optional<QString>& proxyType);
// The backend's stream endpoint for a proxy kind: the base URL (one trailing "/" dropped)
// followed by "/tiktok/stream", "/pornhub/stream" or "/soundcloud/stream".
QString downloadProxyStreamUrl(DownloadProxyKind kind, const QString& apiBaseUrl);

// The plan for a record's stored url and format. With a session, the session's active URL is
// fetched as it is; without one, the stored url decides (proxy POST, HLS or plain GET).
DownloadRequestConfig buildDownloadRequestConfig(const QString& storedUrl, const QString& format,
                                                 const YoutubeSourceSession* session,
                                                 const QString& apiBaseUrl);
