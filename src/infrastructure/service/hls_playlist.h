#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <optional>

// A variant of a master playlist (EXT-X-STREAM-INF and the URI line after it).
struct HlsVariant {
    QUrl uri;  // resolved against the playlist's URL
    qint64 bandwidth = 0;
    QSize resolution;  // invalid when not given
    QString codecs;
    QString audioGroup;  // the AUDIO attribute, empty when none

    bool operator==(const HlsVariant&) const = default;
};

// A rendition of a master playlist (EXT-X-MEDIA).
struct HlsRendition {
    QString type;  // "AUDIO", "VIDEO", "SUBTITLES", "CLOSED-CAPTIONS"
    QString groupId;
    QString name;
    bool isDefault = false;
    bool autoselect = false;
    QUrl uri;  // resolved; empty when the rendition is carried by the variant itself

    bool operator==(const HlsRendition&) const = default;
};

// An HLS playlist as served: a master playlist (variants and renditions) or a media playlist
// (segments). Only what the download needs is read; unknown tags are passed over.
struct HlsPlaylist {
    QList<HlsVariant> variants;
    QList<HlsRendition> renditions;
    QList<QUrl> segments;   // resolved
    qint64 durationMs = 0;  // sum of the segments' EXTINF
    bool ended = false;     // EXT-X-ENDLIST: the list is whole (not live)

    bool isMaster() const { return !variants.isEmpty(); }

    // Parses `text` (UTF-8); relative URIs are resolved against `base`, the playlist's URL
    // after redirects. Nothing when the text does not begin with #EXTM3U.
    static std::optional<HlsPlaylist> parse(const QByteArray& text, const QUrl& base);
};
