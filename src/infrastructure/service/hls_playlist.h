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
    // The longest length a playlist may state (EXTINF, EXT-X-TARGETDURATION); anything past it
    // is read as this.
    static constexpr qint64 kLongestStatedMs = 24LL * 3600 * 1000;

    QList<HlsVariant> variants;
    QList<HlsRendition> renditions;
    QList<QUrl> segments;              // resolved
    QList<qint64> segmentDurationsMs;  // each segment's EXTINF, in the order of `segments`
    qint64 durationMs = 0;             // sum of the segments' EXTINF
    // How far the sum may be from the media's length, by how precisely the EXTINF values are
    // written: half a unit of their last digit each ("10" may be 9.5 to 10.5 s, "9.97" 9.965 to
    // 9.975 s).
    qint64 durationPrecisionMs = 0;
    qint64 targetDurationMs = 0;  // EXT-X-TARGETDURATION
    bool ended = false;           // EXT-X-ENDLIST: the list is whole (not live)
    // EXT-X-PLAYLIST-TYPE:EVENT: segments are only ever added, from the first one on.
    bool event = false;
    // EXT-X-DISCONTINUITY: the timestamps may restart or jump between two segments.
    bool discontinuous = false;
    // An EXT-X-KEY or EXT-X-SESSION-KEY whose METHOD is not AES-128 (SAMPLE-AES, SAMPLE-AES-CTR,
    // ...) or whose KEYFORMAT is not "identity": the media needs a licence to be played.
    bool drmProtected = false;
    // The AES-128 keys the segments name, resolved.
    QList<QUrl> keyUris;

    bool isMaster() const { return !variants.isEmpty(); }
    // The longest segment, 0 without segments.
    qint64 longestSegmentMs() const;

    // Parses `text` (UTF-8); relative URIs are resolved against `base`, the playlist's URL
    // after redirects. Nothing when the text does not begin with #EXTM3U.
    static std::optional<HlsPlaylist> parse(const QByteArray& text, const QUrl& base);
};
