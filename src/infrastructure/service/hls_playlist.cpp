/*
 * Reads HLS playlist text into an HlsPlaylist in one pass. parse() starts where startOf() finds
 * #EXTM3U and walks the text line by line, collecting variants, renditions, segment lengths and
 * key links. Segment and key links are kept only as offsets into the whole text through HlsLinks,
 * and each is resolved against the base URL whenever it is read. Tag attributes go through
 * attributesOf(), stated lengths go through statedMs(), and readKey() sorts key tags into the DRM
 * flag or AES-128 key links. readableByFfmpeg() writes a trimmed copy of the text with each link
 * made absolute, and names the first non-web link through its out parameter.
 */
#include "infrastructure/service/hls_playlist.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <cmath>

namespace {
// The attribute list of a tag: NAME=value pairs split by commas outside quoted strings.
QHash<QString, QString> attributesOf(QStringView list) {
    // Names are upper-cased; a name given twice keeps its last value, since insert replaces.
    QHash<QString, QString> attributes;
    qsizetype at = 0;
    // Each round reads one pair and moves `at` past the comma that ends it; a piece with no '='
    // left after it ends the scan.
    while (at < list.size()) {
        const qsizetype equals = list.indexOf(u'=', at);
        if (equals < 0) {
            break;
        }
        const QString name = list.mid(at, equals - at).trimmed().toString().toUpper();
        qsizetype valueAt = equals + 1;
        QString value;
        // A quoted value runs to the next quote, commas and inner spaces included, so
        // CODECS="avc1.4d401f,mp4a.40.2" is one value; an unclosed quote runs to the end of the
        // list.
        if (valueAt < list.size() && list.at(valueAt) == u'"') {
            const qsizetype close = list.indexOf(u'"', valueAt + 1);
            const qsizetype end = close < 0 ? list.size() : close;
            value = list.mid(valueAt + 1, end - valueAt - 1).toString();
            // Anything between the closing quote and the next comma is dropped.
            const qsizetype comma = list.indexOf(u',', end);
            at = comma < 0 ? list.size() : comma + 1;
        } else {
            // An unquoted value ends at the next comma and is trimmed.
            const qsizetype comma = list.indexOf(u',', valueAt);
            const qsizetype end = comma < 0 ? list.size() : comma;
            value = list.mid(valueAt, end - valueAt).trimmed().toString();
            at = comma < 0 ? list.size() : comma + 1;
        }
        // A pair with an empty name, as in "=x", is skipped, but the scan goes on.
        if (!name.isEmpty()) {
            attributes.insert(name, value);
        }
    }
    return attributes;
}

// Reads "WIDTHxHEIGHT" with x in either case: "1920x1080" gives 1920 by 1080, while "x1080",
// "0x720" or a part that is not a number gives an invalid QSize, read elsewhere as no resolution.
QSize resolutionOf(const QString& text) {
    const qsizetype x = text.indexOf(u'x', 0, Qt::CaseInsensitive);
    if (x <= 0) {
        return {};
    }
    bool wide = false;
    bool high = false;
    const int width = QStringView(text).left(x).toInt(&wide);
    const int height = QStringView(text).mid(x + 1).toInt(&high);
    return wide && high && width > 0 && height > 0 ? QSize(width, height) : QSize();
}

// YES in any case is true; anything else, an absent (empty) value included, is false.
bool isYes(const QString& value) {
    return value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

// The link is trimmed before it is resolved, so a relative name replaces the last path step of
// `base` and an absolute link stands as written.
QUrl resolved(const QUrl& base, QStringView uri) {
    return base.resolved(QUrl(uri.trimmed().toString()));
}

// The byte form, decoded as UTF-8, for links sliced straight out of the playlist text.
QUrl resolved(const QUrl& base, QByteArrayView uri) {
    return base.resolved(QUrl(QString::fromUtf8(uri.trimmed())));
}

// The six ASCII white-space bytes, the same set QByteArrayView::trimmed() removes, so parse()
// trims lines the way readableByFfmpeg() does.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A stated length in milliseconds, held between 0 and the longest a playlist may state (a
// value such as 1e308 or "nan" never overflows a sum).
qint64 statedMs(double seconds) {
    // Negative, zero, infinite and NaN lengths all become 0, which parse() treats as no stated
    // length.
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    const double bound = static_cast<double>(HlsPlaylist::kLongestStatedMs);
    // Rounded to the nearest millisecond: 9.97 s gives 9970, 0.0004 s gives 0, and 1e308 s gives
    // kLongestStatedMs.
    return std::llround(std::min(seconds * 1000.0, bound));
}

// Half a unit of the last digit a decimal number is written with, in microseconds: "10" 500000,
// "9.5" 50000, "9.97" 5000; at least 1.
qint64 halfLastDigitUs(QByteArrayView number) {
    // The digits after the point are counted; "10" has none and keeps 500000.
    const qsizetype point = number.indexOf('.');
    const qsizetype decimals = point < 0 ? 0 : number.size() - point - 1;
    qint64 half = 500000;
    // Each decimal divides by ten: "9.97" has two, so 500000 becomes 5000; after five divisions
    // `half` is 5 and a sixth gives 0.
    for (qsizetype digit = 0; digit < decimals && half > 1; ++digit) {
        half /= 10;
    }
    // Raises the 0 from six or more decimals to 1 µs.
    return std::max<qint64>(half, 1);
}

// An EXT-X-KEY or EXT-X-SESSION-KEY: a DRM system, or an AES-128 key to fetch. `at` is where
// the attribute list begins in `text`.
void readKey(const QByteArray& text, qsizetype at, qsizetype length, HlsPlaylist& playlist) {
    // The text is decoded only to read METHOD, KEYFORMAT and URI; the key link itself is then
    // taken from the raw bytes, so HlsLinks can point into the text.
    const QString list = QString::fromUtf8(QByteArrayView(text).sliced(at, length));
    const auto attributes = attributesOf(list);
    const QString method = attributes.value(QStringLiteral("METHOD")).toUpper();
    // A missing METHOD, or NONE, adds neither a key nor the DRM flag.
    if (method.isEmpty() || method == QLatin1String("NONE")) {
        return;
    }
    const QString format = attributes.value(QStringLiteral("KEYFORMAT"));
    // Any method but AES-128, or AES-128 with a KEYFORMAT other than identity in any case, sets
    // the flag and ends; a missing KEYFORMAT counts as identity.
    if (method != QLatin1String("AES-128") ||
        (!format.isEmpty() && format.compare(QLatin1String("identity"), Qt::CaseInsensitive) != 0)) {
        playlist.drmProtected = true;
        return;
    }
    // An AES-128 key without a URI adds nothing.
    if (attributes.value(QStringLiteral("URI")).isEmpty()) {
        return;
    }
    // The URI's own bytes in the text, between the quotes after URI=.
    const QByteArrayView line = QByteArrayView(text).sliced(at, length);
    qsizetype uriAt = -1;
    // Takes "URI=" only at the start of the list or after a comma or blank, so a name that merely
    // ends in URI= is passed over.
    for (qsizetype from = 0; (from = line.indexOf("URI=", from)) >= 0; from += 4) {
        if (from == 0 || line.at(from - 1) == ',' || isBlank(line.at(from - 1))) {
            uriAt = from + 4;
            break;
        }
    }
    if (uriAt < 0) {
        return;
    }
    qsizetype uriEnd = line.size();
    // A quoted URI runs to its closing quote, or to the end when none; an unquoted one runs to the
    // next comma or the end.
    if (uriAt < line.size() && line.at(uriAt) == '"') {
        ++uriAt;
        const qsizetype close = line.indexOf('"', uriAt);
        uriEnd = close < 0 ? line.size() : close;
    } else if (const qsizetype comma = line.indexOf(',', uriAt); comma >= 0) {
        uriEnd = comma;
    }
    const QByteArrayView uri = line.sliced(uriAt, uriEnd - uriAt);
    // Most lists name one key again and again: it is one key.
    if (!playlist.keyUris.isEmpty() && playlist.keyUris.textAt(playlist.keyUris.size() - 1) == uri) {
        return;
    }
    // `at + uriAt` is the offset in the whole text, because HlsLinks slices its own copy of the
    // full playlist, not this line.
    playlist.keyUris.append(at + uriAt, uri.size());
}
}  // namespace

// Starts from 0 and lengths are never negative (statedMs), so an empty list gives 0.
qint64 HlsPlaylist::longestSegmentMs() const {
    qint64 longest = 0;
    for (const qint64 length : segmentDurationsMs) {
        longest = std::max(longest, length);
    }
    return longest;
}

// Resolved anew on every call; nothing is cached, so reading a link twice resolves it twice.
QUrl HlsLinks::at(qsizetype index) const {
    return resolved(m_base, textAt(index));
}

// The bytes exactly as recorded by append(); parse() records them already trimmed.
QByteArrayView HlsLinks::textAt(qsizetype index) const {
    const Span& span = m_spans.at(index);
    return QByteArrayView(m_text).sliced(span.offset, span.length);
}

// Resolves each link once, in order, through the iterator.
QList<QUrl> HlsLinks::toList() const {
    QList<QUrl> links;
    links.reserve(size());
    for (const QUrl& link : *this) {
        links.append(link);
    }
    return links;
}

// Links are compared as written, with the base, not as resolved URLs, so two texts that resolve to
// the same URL still differ.
bool HlsLinks::operator==(const HlsLinks& other) const {
    if (size() != other.size() || m_base != other.m_base) {
        return false;
    }
    for (qsizetype at = 0; at < size(); ++at) {
        if (textAt(at) != other.textAt(at)) {
            return false;
        }
    }
    return true;
}

// Skips any mix of blanks and byte-order marks, several of them included, and returns where '#'
// stands: "\n #EXTM3U" gives 2, while empty text or "<html>" gives -1.
qsizetype HlsPlaylist::startOf(QByteArrayView text) {
    qsizetype at = 0;
    while (at < text.size()) {
        if (isBlank(text.at(at))) {
            ++at;
        } else if (text.sliced(at).startsWith("\xEF\xBB\xBF")) {
            at += 3;
        } else {
            break;
        }
    }
    return text.sliced(at).startsWith("#EXTM3U") ? at : -1;
}

namespace {
// A link written absolute, or its text in `refused` when it is not a web link.
QByteArray absoluteLink(QByteArrayView link, const QUrl& base, QString* refused) {
    // The link is returned absolute even when it is not http(s); only the first such link is
    // recorded, since `refused` must still be empty, and a null `refused` records nothing.
    const QUrl url = resolved(base, link);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && refused &&
        refused->isEmpty()) {
        *refused = url.toString();
    }
    return url.toEncoded();
}
}  // namespace

// Empty when there is no #EXTM3U. Blank lines are dropped and each kept line is trimmed and ended
// by '\n', so the white space and mark before #EXTM3U are gone too.
QByteArray HlsPlaylist::readableByFfmpeg(const QByteArray& text, const QUrl& base, QString* refused) {
    const qsizetype begin = startOf(text);
    if (begin < 0) {
        return {};
    }
    const QByteArrayView all(text);
    QByteArray readable;
    readable.reserve(text.size() - begin);
    for (qsizetype at = begin; at < all.size();) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0) {
            end = all.size();
        }
        const QByteArrayView line = all.sliced(at, end - at).trimmed();
        // Moves past the newline; a last line without one ends the loop, because `at` then passes
        // the size.
        at = end + 1;
        if (line.isEmpty()) {
            continue;
        }
        // Every line not starting with '#' is taken as a link, whether or not a tag came before
        // it.
        if (!line.startsWith('#')) {
            readable += absoluteLink(line, base, refused);
        } else if (const qsizetype uri = line.indexOf("URI=\""); uri >= 0) {
            const qsizetype from = uri + 5;
            const qsizetype close = line.indexOf('"', from);
            const qsizetype to = close < 0 ? line.size() : close;
            // The prefix keeps the tag through the opening quote, and the suffix keeps the closing
            // quote and all after it.
            readable += line.first(from);
            readable += absoluteLink(line.sliced(from, to - from), base, refused);
            readable += line.sliced(to);
        } else {
            readable += line;
        }
        readable += '\n';
    }
    return readable;
}

std::optional<HlsPlaylist> HlsPlaylist::parse(const QByteArray& text, const QUrl& base,
                                              const std::function<bool()>& stopped) {
    const qsizetype begin = startOf(text);
    if (begin < 0) {
        return std::nullopt;
    }
    const QByteArrayView all(text);
    HlsPlaylist playlist;
    // Records that text had to be skipped before #EXTM3U, which readableByFfmpeg() removes.
    playlist.startsLate = begin > 0;
    // Both lists hold the same implicitly shared QByteArray, so their spans are offsets into the
    // whole text, skipped prefix included.
    playlist.segments = HlsLinks(text, base);
    playlist.keyUris = HlsLinks(text, base);
    std::optional<HlsVariant> pendingVariant;  // a STREAM-INF waiting for its URI line
    bool pendingSegment = false;               // an EXTINF waiting for its URI line
    // Holds the last EXTINF's length until its URI line; a second EXTINF before any URI replaces
    // it.
    qint64 pendingLengthMs = 0;
    // The sum, in microseconds, of halfLastDigitUs() over every EXTINF with a positive length.
    qint64 precisionUs = 0;
    qsizetype lines = 0;
    for (qsizetype at = begin; at < all.size();) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0) {
            end = all.size();
        }
        // The line without the white space around it, and where it begins in the text.
        qsizetype first = at;
        qsizetype last = end;
        at = end + 1;
        while (first < last && isBlank(all.at(first))) {
            ++first;
        }
        while (last > first && isBlank(all.at(last - 1))) {
            --last;
        }
        // Asking once every 4096 lines keeps the callback cheap; blank lines count too, since the
        // check comes before the blank test.
        if (stopped && ++lines % 4096 == 0 && stopped()) {
            return std::nullopt;
        }
        if (first == last) {
            continue;
        }
        const QByteArrayView line = all.sliced(first, last - first);
        if (!line.startsWith('#')) {
            // A URI line goes to a waiting STREAM-INF first, else to a waiting EXTINF, else it is
            // ignored; when both wait, the segment keeps waiting.
            if (pendingVariant) {
                pendingVariant->uri = resolved(base, line);
                // Variants past kMostVariants are still read, then dropped.
                if (playlist.variants.size() < kMostVariants) {
                    playlist.variants.append(*pendingVariant);
                }
                pendingVariant.reset();
            } else if (pendingSegment) {
                // `first` is the link's offset in the whole text, which is what HlsLinks slices.
                playlist.segments.append(first, line.size());
                playlist.segmentDurationsMs.append(pendingLengthMs);
                playlist.durationMs += pendingLengthMs;
                pendingSegment = false;
            }
            continue;
        }
        if (line.startsWith("#EXTINF:")) {
            // 8 is the length of "#EXTINF:"; the title after the comma is ignored, so
            // "#EXTINF:9.97,intro" gives 9970 ms and adds 5000 µs of precision.
            QByteArrayView value = line.sliced(8);
            const qsizetype comma = value.indexOf(',');
            if (comma >= 0) {
                value = value.first(comma);
            }
            value = value.trimmed();
            bool ok = false;
            const double length = value.toDouble(&ok);
            // A length that cannot be read, or is not positive, gives 0; the segment still counts,
            // but adds no precision.
            pendingLengthMs = ok ? statedMs(length) : 0;
            if (pendingLengthMs > 0) {
                precisionUs += halfLastDigitUs(value);
            }
            pendingSegment = true;
        } else if (line.startsWith("#EXT-X-STREAM-INF:")) {
            // 18 is the length of "#EXT-X-STREAM-INF:".
            const auto attributes = attributesOf(QString::fromUtf8(line.sliced(18)));
            HlsVariant variant;
            // A missing or non-numeric BANDWIDTH gives 0.
            variant.bandwidth = attributes.value(QStringLiteral("BANDWIDTH")).toLongLong();
            variant.resolution = resolutionOf(attributes.value(QStringLiteral("RESOLUTION")));
            variant.codecs = attributes.value(QStringLiteral("CODECS"));
            variant.audioGroup = attributes.value(QStringLiteral("AUDIO"));
            // A later STREAM-INF before any URI line replaces this one.
            pendingVariant = variant;
        } else if (line.startsWith("#EXT-X-MEDIA:")) {
            // Renditions past the limit are skipped before their attributes are read.
            if (playlist.renditions.size() >= kMostRenditions) {
                continue;
            }
            const auto attributes = attributesOf(QString::fromUtf8(line.sliced(13)));
            HlsRendition rendition;
            rendition.type = attributes.value(QStringLiteral("TYPE")).toUpper();
            rendition.groupId = attributes.value(QStringLiteral("GROUP-ID"));
            rendition.name = attributes.value(QStringLiteral("NAME"));
            rendition.isDefault = isYes(attributes.value(QStringLiteral("DEFAULT")));
            rendition.autoselect = isYes(attributes.value(QStringLiteral("AUTOSELECT")));
            const QString uri = attributes.value(QStringLiteral("URI"));
            if (!uri.isEmpty()) {
                // Without a URI the QUrl stays empty, which variant choice reads as sound carried
                // by the variant.
                rendition.uri = resolved(base, QStringView(uri));
            }
            playlist.renditions.append(rendition);
        } else if (line.startsWith("#EXT-X-TARGETDURATION:")) {
            bool ok = false;
            // 22 is the length of "#EXT-X-TARGETDURATION:"; a later tag of the same kind overrides
            // an earlier one.
            const double length = line.sliced(22).trimmed().toDouble(&ok);
            playlist.targetDurationMs = ok ? statedMs(length) : 0;
        } else if (line.startsWith("#EXT-X-PLAYLIST-TYPE:")) {
            // Any value but EVENT sets false, and the last such tag wins.
            playlist.event = line.sliced(21).trimmed().compare("EVENT", Qt::CaseInsensitive) == 0;
        } else if (line.startsWith("#EXT-X-DISCONTINUITY") &&
                   !line.startsWith("#EXT-X-DISCONTINUITY-SEQUENCE")) {
            // EXT-X-DISCONTINUITY-SEQUENCE shares the prefix, hence its exclusion above.
            playlist.discontinuous = true;
        } else if (line.startsWith("#EXT-X-KEY:")) {
            // `first + 11` is where the attribute list begins in the whole text, so readKey() can
            // record key spans as text offsets.
            readKey(text, first + 11, line.size() - 11, playlist);
        } else if (line.startsWith("#EXT-X-SESSION-KEY:")) {
            readKey(text, first + 19, line.size() - 19, playlist);
        } else if (line.startsWith("#EXT-X-ENDLIST")) {
            playlist.ended = true;
        }
    }
    // Rounds up: "10", "9.97" and "9.5" give 500000 + 5000 + 50000 = 555000 µs, which is 555 ms,
    // and a lone 1 µs gives 1 ms.
    playlist.durationPrecisionMs = (precisionUs + 999) / 1000;
    return playlist;
}
