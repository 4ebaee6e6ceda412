#include "infrastructure/service/hls_playlist.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <cmath>

namespace {
// The attribute list of a tag: NAME=value pairs split by commas outside quoted strings.
QHash<QString, QString> attributesOf(QStringView list) {
    QHash<QString, QString> attributes;
    qsizetype at = 0;
    while (at < list.size()) {
        const qsizetype equals = list.indexOf(u'=', at);
        if (equals < 0) {
            break;
        }
        const QString name = list.mid(at, equals - at).trimmed().toString().toUpper();
        qsizetype valueAt = equals + 1;
        QString value;
        if (valueAt < list.size() && list.at(valueAt) == u'"') {
            const qsizetype close = list.indexOf(u'"', valueAt + 1);
            const qsizetype end = close < 0 ? list.size() : close;
            value = list.mid(valueAt + 1, end - valueAt - 1).toString();
            const qsizetype comma = list.indexOf(u',', end);
            at = comma < 0 ? list.size() : comma + 1;
        } else {
            const qsizetype comma = list.indexOf(u',', valueAt);
            const qsizetype end = comma < 0 ? list.size() : comma;
            value = list.mid(valueAt, end - valueAt).trimmed().toString();
            at = comma < 0 ? list.size() : comma + 1;
        }
        if (!name.isEmpty()) {
            attributes.insert(name, value);
        }
    }
    return attributes;
}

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

bool isYes(const QString& value) {
    return value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

QUrl resolved(const QUrl& base, QStringView uri) {
    return base.resolved(QUrl(uri.trimmed().toString()));
}

// A stated length in milliseconds, held between 0 and the longest a playlist may state (a
// value such as 1e308 or "nan" never overflows a sum).
qint64 statedMs(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    const double bound = static_cast<double>(HlsPlaylist::kLongestStatedMs);
    return std::llround(std::min(seconds * 1000.0, bound));
}

// Half a unit of the last digit a decimal number is written with, in microseconds: "10" 500000,
// "9.5" 50000, "9.97" 5000; at least 1.
qint64 halfLastDigitUs(QStringView number) {
    const qsizetype point = number.indexOf(u'.');
    const qsizetype decimals = point < 0 ? 0 : number.size() - point - 1;
    qint64 half = 500000;
    for (qsizetype digit = 0; digit < decimals && half > 1; ++digit) {
        half /= 10;
    }
    return std::max<qint64>(half, 1);
}

// An EXT-X-KEY or EXT-X-SESSION-KEY: a DRM system, or an AES-128 key to fetch.
void readKey(QStringView list, const QUrl& base, HlsPlaylist& playlist) {
    const auto attributes = attributesOf(list);
    const QString method = attributes.value(QStringLiteral("METHOD")).toUpper();
    if (method.isEmpty() || method == QLatin1String("NONE")) {
        return;
    }
    const QString format = attributes.value(QStringLiteral("KEYFORMAT"));
    if (method != QLatin1String("AES-128") ||
        (!format.isEmpty() && format.compare(QLatin1String("identity"), Qt::CaseInsensitive) != 0)) {
        playlist.drmProtected = true;
        return;
    }
    const QString uri = attributes.value(QStringLiteral("URI"));
    if (!uri.isEmpty()) {
        playlist.keyUris.append(resolved(base, uri));
    }
}
}  // namespace

qint64 HlsPlaylist::longestSegmentMs() const {
    qint64 longest = 0;
    for (const qint64 length : segmentDurationsMs) {
        longest = std::max(longest, length);
    }
    return longest;
}

std::optional<HlsPlaylist> HlsPlaylist::parse(const QByteArray& text, const QUrl& base) {
    QString content = QString::fromUtf8(text);
    if (content.startsWith(QChar(0xFEFF))) {
        content.remove(0, 1);
    }
    if (!content.startsWith(QLatin1String("#EXTM3U"))) {
        return std::nullopt;
    }
    HlsPlaylist playlist;
    std::optional<HlsVariant> pendingVariant;  // a STREAM-INF waiting for its URI line
    bool pendingSegment = false;               // an EXTINF waiting for its URI line
    qint64 pendingLengthMs = 0;
    qint64 precisionUs = 0;
    for (QStringView line : QStringView(content).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        if (!line.startsWith(u'#')) {
            if (pendingVariant) {
                pendingVariant->uri = resolved(base, line);
                playlist.variants.append(*pendingVariant);
                pendingVariant.reset();
            } else if (pendingSegment) {
                playlist.segments.append(resolved(base, line));
                playlist.segmentDurationsMs.append(pendingLengthMs);
                playlist.durationMs += pendingLengthMs;
                pendingSegment = false;
            }
            continue;
        }
        if (line.startsWith(QLatin1String("#EXT-X-STREAM-INF:"))) {
            const auto attributes = attributesOf(line.mid(18));
            HlsVariant variant;
            variant.bandwidth = attributes.value(QStringLiteral("BANDWIDTH")).toLongLong();
            variant.resolution = resolutionOf(attributes.value(QStringLiteral("RESOLUTION")));
            variant.codecs = attributes.value(QStringLiteral("CODECS"));
            variant.audioGroup = attributes.value(QStringLiteral("AUDIO"));
            pendingVariant = variant;
        } else if (line.startsWith(QLatin1String("#EXT-X-MEDIA:"))) {
            const auto attributes = attributesOf(line.mid(13));
            HlsRendition rendition;
            rendition.type = attributes.value(QStringLiteral("TYPE")).toUpper();
            rendition.groupId = attributes.value(QStringLiteral("GROUP-ID"));
            rendition.name = attributes.value(QStringLiteral("NAME"));
            rendition.isDefault = isYes(attributes.value(QStringLiteral("DEFAULT")));
            rendition.autoselect = isYes(attributes.value(QStringLiteral("AUTOSELECT")));
            const QString uri = attributes.value(QStringLiteral("URI"));
            if (!uri.isEmpty()) {
                rendition.uri = resolved(base, uri);
            }
            playlist.renditions.append(rendition);
        } else if (line.startsWith(QLatin1String("#EXTINF:"))) {
            QStringView value = line.mid(8);
            const qsizetype comma = value.indexOf(u',');
            if (comma >= 0) {
                value = value.left(comma);
            }
            value = value.trimmed();
            bool ok = false;
            const double length = value.toDouble(&ok);
            pendingLengthMs = ok ? statedMs(length) : 0;
            if (pendingLengthMs > 0) {
                precisionUs += halfLastDigitUs(value);
            }
            pendingSegment = true;
        } else if (line.startsWith(QLatin1String("#EXT-X-TARGETDURATION:"))) {
            bool ok = false;
            const double length = line.mid(22).trimmed().toDouble(&ok);
            playlist.targetDurationMs = ok ? statedMs(length) : 0;
        } else if (line.startsWith(QLatin1String("#EXT-X-PLAYLIST-TYPE:"))) {
            playlist.event = line.mid(21).trimmed().compare(QLatin1String("EVENT"), Qt::CaseInsensitive) == 0;
        } else if (line.startsWith(QLatin1String("#EXT-X-DISCONTINUITY")) &&
                   !line.startsWith(QLatin1String("#EXT-X-DISCONTINUITY-SEQUENCE"))) {
            playlist.discontinuous = true;
        } else if (line.startsWith(QLatin1String("#EXT-X-KEY:"))) {
            readKey(line.mid(11), base, playlist);
        } else if (line.startsWith(QLatin1String("#EXT-X-SESSION-KEY:"))) {
            readKey(line.mid(19), base, playlist);
        } else if (line.startsWith(QLatin1String("#EXT-X-ENDLIST"))) {
            playlist.ended = true;
        }
    }
    playlist.durationPrecisionMs = (precisionUs + 999) / 1000;
    return playlist;
}
