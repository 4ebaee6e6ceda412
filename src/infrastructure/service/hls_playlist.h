#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <iterator>
#include <optional>

// Links a playlist lists (its segments, its keys), kept as the text that writes them and
// resolved only when one is asked for: a list of a million segments holds one copy of its text
// and two numbers a link, not a million parsed links. Reads like a list of QUrl.
class HlsLinks {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QUrl;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QUrl;

        const_iterator() = default;
        const_iterator(const HlsLinks* links, qsizetype at) : m_links(links), m_at(at) {}
        QUrl operator*() const { return m_links->at(m_at); }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        const HlsLinks* m_links = nullptr;
        qsizetype m_at = 0;
    };

    HlsLinks() = default;
    HlsLinks(QByteArray text, QUrl base) : m_text(std::move(text)), m_base(std::move(base)) {}

    qsizetype size() const { return m_spans.size(); }
    bool isEmpty() const { return m_spans.isEmpty(); }
    // The link at `index`, resolved against the playlist's URL.
    QUrl at(qsizetype index) const;
    QUrl first() const { return at(0); }
    QUrl last() const { return at(size() - 1); }
    // The link as the playlist writes it.
    QByteArrayView textAt(qsizetype index) const;
    // What the links are resolved against: the playlist's URL.
    const QUrl& base() const { return m_base; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    QList<QUrl> toList() const;

    // Adds the link written at `offset` (of `length` bytes) in the text.
    void append(qsizetype offset, qsizetype length) { m_spans.append({offset, length}); }

    bool operator==(const HlsLinks& other) const;

private:
    struct Span {
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    QByteArray m_text;
    QUrl m_base;
    QList<Span> m_spans;
};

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
    HlsLinks segments;                 // resolved when read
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
    // The AES-128 keys the segments name, resolved when read (a key repeated on the next
    // EXT-X-KEY line is listed once).
    HlsLinks keyUris;

    // The text does not begin with #EXTM3U itself (white space or a byte-order mark comes
    // first): FFmpeg refuses it as served, and reads it only as readableByFfmpeg() writes it.
    bool startsLate = false;

    bool isMaster() const { return !variants.isEmpty(); }
    // The longest segment, 0 without segments.
    qint64 longestSegmentMs() const;

    // A master lists a few dozen streams; past these the rest are passed over, so a hostile
    // master of a million copies costs what these do.
    static constexpr qsizetype kMostVariants = 100000;
    static constexpr qsizetype kMostRenditions = 100000;

    // Parses `text` (UTF-8); relative URIs are resolved against `base`, the playlist's URL
    // after redirects. Nothing when the text does not begin with #EXTM3U (after white space or
    // a byte-order mark, as some servers write it), or when `stopped` answers true (asked every
    // few thousand lines, so a cancelled read of a huge list ends at once). One pass over the
    // text; a segment costs a few numbers, its link is resolved only when read.
    static std::optional<HlsPlaylist> parse(const QByteArray& text, const QUrl& base,
                                            const std::function<bool()>& stopped = {});
    // The playlist `text` as FFmpeg reads it from a file of its own: from #EXTM3U on, each link
    // (a URI line, a URI attribute) resolved against `base`, since the file's own place says
    // nothing of where they are. Links that are not http(s) are named in `refused` (the first
    // one), as nothing but the web may be read.
    static QByteArray readableByFfmpeg(const QByteArray& text, const QUrl& base, QString* refused);
    // Where the playlist text begins: past white space and byte-order marks before #EXTM3U;
    // -1 when it does not begin with #EXTM3U.
    static qsizetype startOf(QByteArrayView text);
};
