/*
 * Turns the JSON that ffprobe prints for a file's format and streams into a MediaProbe holding one
 * MediaStreamInfo per stream, and works out each stream's picture geometry: its quarter turn and
 * mirror from a display matrix, its pixel aspect and its shown size. fromJson reads the format
 * object first, then each stream in order, passing ffprobe's string-valued numbers through the
 * local helpers. When the container states no duration, it takes the longest stream's. The
 * orientation functions are static and work on four plain numbers, so the in-process reader
 * settles its int32 matrix exactly as the text dump is settled here. The lookups walk the streams
 * in stored order.
 */
#include "platform/ffmpeg/media_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/app_exception.h"

namespace {
// ffprobe writes most numbers as JSON strings ("1.000000", "44100").
qint64 integerOf(const QJsonValue& value) {
    // A JSON number is truncated toward zero. Anything else is parsed as a string, so "44100"
    // gives 44100, while "1.5", "N/A" or a missing value give 0.
    if (value.isDouble()) {
        return static_cast<qint64>(value.toDouble());
    }
    return value.toString().toLongLong();
}

qint64 millisecondsOf(const QJsonValue& seconds) {
    bool ok = false;
    // ok is set only in the string branch, so the check below must consult isDouble as well. Zero,
    // negative, non-finite and unparsable seconds all give 0: "2.345678" gives 2346, and a start
    // before zero reads as 0.
    const double value = seconds.isDouble() ? seconds.toDouble() : seconds.toString().toDouble(&ok);
    if ((!seconds.isDouble() && !ok) || !std::isfinite(value) || value <= 0) {
        return 0;
    }
    return std::llround(value * 1000.0);
}

// An empty or unrecognised codec_type is Unknown.
MediaStreamKind kindOf(const QString& codecType) {
    if (codecType == QLatin1String("video"))
        return MediaStreamKind::Video;
    if (codecType == QLatin1String("audio"))
        return MediaStreamKind::Audio;
    if (codecType == QLatin1String("subtitle"))
        return MediaStreamKind::Subtitle;
    if (codecType == QLatin1String("data"))
        return MediaStreamKind::Data;
    if (codecType == QLatin1String("attachment"))
        return MediaStreamKind::Attachment;
    return MediaStreamKind::Unknown;
}
// The display matrix among a stream's side data, when it has one: read whole from ffprobe's
// dump of its rows ("00000000:  -65536  0  0\n..."), else its angle alone.
std::optional<MediaStreamInfo::Orientation> displayMatrixOf(const QJsonObject& stream) {
    // Only the first Display Matrix entry that yields nine cells or a rotation field decides; one
    // with neither is passed over.
    for (const QJsonValue& value : stream.value(QLatin1String("side_data_list")).toArray()) {
        const QJsonObject sideData = value.toObject();
        if (sideData.value(QLatin1String("side_data_type")).toString() != QLatin1String("Display Matrix")) {
            continue;
        }
        QList<double> entries;
        const QStringList rows = sideData.value(QLatin1String("displaymatrix"))
                                     .toString()
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& row : rows) {
            // section() drops the offset before the colon, leaving the row's space-separated
            // cells.
            const QStringList cells =
                row.section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& cell : cells) {
                bool ok = false;
                entries << cell.toDouble(&ok);
                // A cell that fails to parse empties what was gathered, so the matrix is not taken
                // whole and the rotation field decides.
                if (!ok) {
                    entries.clear();
                    break;
                }
            }
        }
        // The dump is three rows of three, row by row, so a and b are cells 0 and 1, and c and d
        // are cells 3 and 4.
        if (entries.size() == 9) {
            return MediaStreamInfo::orientationOfDisplayMatrix(entries[0], entries[1], entries[3],
                                                               entries[4]);
        }
        // The rotation may come as a JSON number or as a string.
        if (sideData.contains(QLatin1String("rotation"))) {
            const QJsonValue rotation = sideData.value(QLatin1String("rotation"));
            return MediaStreamInfo::Orientation{MediaStreamInfo::rotationOfDisplayMatrixAngle(
                rotation.isDouble() ? rotation.toDouble() : rotation.toString().toDouble())};
        }
    }
    return std::nullopt;
}

// ffprobe's "4:3"; "0:1", "N/A" or nothing leave it unknown.
void readSampleAspect(const QJsonValue& value, MediaStreamInfo& stream) {
    const QStringList parts = value.toString().split(QLatin1Char(':'));
    // "0:1" fails on its zero numerator and "N/A" yields one part; in either case both fields stay
    // 0, which means square.
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0) {
        stream.sampleAspectNum = parts[0].toInt();
        stream.sampleAspectDen = parts[1].toInt();
    }
}
}  // namespace

QSize MediaStreamInfo::displaySize() const {
    // A 1920x1080 stream turned by 90 reports 1080x1920.
    return rotation == 90 || rotation == 270 ? QSize(height, width) : QSize(width, height);
}

int MediaStreamInfo::rotationOfDisplayMatrixAngle(double counterClockwiseDegrees) {
    if (!std::isfinite(counterClockwiseDegrees)) {
        return 0;
    }
    // Clockwise, in [0, 360).
    double clockwise = std::fmod(-std::round(counterClockwiseDegrees), 360.0);
    // Rounding to whole degrees first means only an exact quarter turn matches below. A
    // counter-clockwise 90 gives -90 + 360 = 270, -90 gives 90, and 45 gives 315, which returns 0.
    if (clockwise < 0) {
        clockwise += 360;
    }
    for (const int turn : {0, 90, 180, 270, 360}) {
        if (std::abs(clockwise - turn) < 1.0) {
            return turn % 360;
        }
    }
    return 0;
}

MediaStreamInfo::Orientation MediaStreamInfo::orientationOfDisplayMatrix(double a, double b, double c,
                                                                         double d) {
    const double scaleX = std::hypot(a, c);
    const double scaleY = std::hypot(b, d);
    // The column lengths strip any fixed-point scale; a zero column cannot be read and counts as
    // upright. For example, a = -65536, b = 0, c = 0, d = -65536 gives scales of 65536 and
    // atan2(0, -1) = 180 degrees, and since d < 0 and a < 0 the result is {180, false}.
    if (scaleX <= 0 || scaleY <= 0) {
        return {};
    }
    // Clockwise degrees in [0, 360), as av_display_rotation_get() gives them negated.
    double clockwise = std::fmod(std::atan2(b / scaleY, a / scaleX) * 180 / std::numbers::pi, 360.0);
    if (clockwise < 0) {
        clockwise += 360;
    }
    // One degree of slack either way of each turn.
    const auto near = [clockwise](double turn) { return std::abs(clockwise - turn) < 1.0; };
    // ffmpeg's own choice of transpose, hflip and vflip.
    if (near(90)) {
        // "clock", or "cclock_flip" (a swap of the axes: mirrored, then turned back a quarter).
        return c > 0 ? Orientation{270, true} : Orientation{90, false};
    }
    if (near(270)) {
        // "cclock", or "clock_flip".
        return c < 0 ? Orientation{90, true} : Orientation{270, false};
    }
    if (near(180)) {
        // hflip (a < 0, always so here) and vflip where d < 0: both a half turn, hflip alone a
        // mirror.
        return d < 0 ? Orientation{180, a >= 0} : Orientation{0, a < 0};
    }
    if (near(0) || near(360)) {
        // Upright, or flipped top to bottom (vflip: a mirror turned half way).
        return d < 0 ? Orientation{180, true} : Orientation{};
    }
    // Another angle keeps the frame's shape and counts as none, as for the angle alone.
    return {};
}

double MediaStreamInfo::sampleAspect() const {
    // A zero or negative part falls back to square pixels.
    return sampleAspectNum > 0 && sampleAspectDen > 0 ? double(sampleAspectNum) / sampleAspectDen : 1.0;
}

double MediaStreamInfo::uprightSampleAspect() const {
    // A quarter turn swaps a pixel's sides, so 4:3 becomes 0.75.
    return rotation == 90 || rotation == 270 ? 1.0 / sampleAspect() : sampleAspect();
}

QSize MediaStreamInfo::shownSize() const {
    const QSize upright = displaySize();
    // Only the width is scaled, and it is kept at least 1, so a stream without dimensions still
    // gives a width of 1.
    return QSize(std::max(1, int(std::lround(upright.width() * uprightSampleAspect()))), upright.height());
}

std::optional<MediaStreamInfo> MediaProbe::firstStream(MediaStreamKind kind) const {
    // The first match in list order is returned as a copy.
    for (const MediaStreamInfo& stream : streams) {
        if (stream.kind == kind) {
            return stream;
        }
    }
    return std::nullopt;
}

std::optional<MediaStreamInfo> MediaProbe::firstVideo() const {
    for (const MediaStreamInfo& stream : streams) {
        // Cover pictures are skipped, so a file whose only video is its cover has no video.
        if (stream.kind == MediaStreamKind::Video && !stream.attachedPicture) {
            return stream;
        }
    }
    return std::nullopt;
}

bool MediaProbe::isStillPicture() const {
    // The image readers: "image2", every "<codec>_pipe" one (png_pipe, jpeg_pipe, webp_pipe,
    // bmp_pipe, ...), and those with a name of their own.
    static const QStringList kImageFormats = {QStringLiteral("image2"),    QStringLiteral("gif"),
                                              QStringLiteral("apng"),      QStringLiteral("ico"),
                                              QStringLiteral("alias_pix"), QStringLiteral("brender_pix")};
    // format_name is a comma list, and a match on any one name is enough. An empty name gives one
    // empty entry and reads as no picture.
    const QStringList names = formatName.split(QLatin1Char(','));
    return std::any_of(names.cbegin(), names.cend(), [](const QString& name) {
        return kImageFormats.contains(name) || name.endsWith(QLatin1String("_pipe"));
    });
}

QList<MediaStreamInfo> MediaProbe::attachedPictures() const {
    QList<MediaStreamInfo> pictures;
    for (const MediaStreamInfo& stream : streams) {
        if (stream.kind == MediaStreamKind::Video && stream.attachedPicture) {
            pictures << stream;
        }
    }
    return pictures;
}

MediaProbe MediaProbe::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A missing "streams" array is accepted and leaves the list empty; only a parse error, a
    // non-object root or a missing "format" object throw.
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(QLatin1String("format")).isObject()) {
        throw AppException(QStringLiteral("Unreadable media information"));
    }
    const QJsonObject root = document.object();
    const QJsonObject format = root.value(QLatin1String("format")).toObject();
    MediaProbe probe;
    probe.formatName = format.value(QLatin1String("format_name")).toString();
    probe.durationMs = millisecondsOf(format.value(QLatin1String("duration")));
    probe.size = integerOf(format.value(QLatin1String("size")));
    probe.bitRate = integerOf(format.value(QLatin1String("bit_rate")));
    probe.startMs = millisecondsOf(format.value(QLatin1String("start_time")));
    qint64 longestStream = 0;
    for (const QJsonValue& value : root.value(QLatin1String("streams")).toArray()) {
        const QJsonObject object = value.toObject();
        MediaStreamInfo stream;
        // A missing index reads as 0, as do missing width, height and channels.
        stream.index = object.value(QLatin1String("index")).toInt();
        stream.kind = kindOf(object.value(QLatin1String("codec_type")).toString());
        stream.codecName = object.value(QLatin1String("codec_name")).toString();
        stream.width = object.value(QLatin1String("width")).toInt();
        stream.height = object.value(QLatin1String("height")).toInt();
        stream.durationMs = millisecondsOf(object.value(QLatin1String("duration")));
        stream.sampleRate = static_cast<int>(integerOf(object.value(QLatin1String("sample_rate"))));
        stream.channels = object.value(QLatin1String("channels")).toInt();
        // Only the bit rate is clamped at 0; a negative size or sample rate would pass through.
        stream.bitRate = std::max<qint64>(0, integerOf(object.value(QLatin1String("bit_rate"))));
        if (stream.kind == MediaStreamKind::Audio) {
            // The bit depth is read for audio alone, as the in-process reader reads it.
            stream.bitsPerRawSample =
                static_cast<int>(integerOf(object.value(QLatin1String("bits_per_raw_sample"))));
        }
        if (stream.kind == MediaStreamKind::Video) {
            // Without a matrix the stream keeps rotation 0, not mirrored.
            if (const std::optional<MediaStreamInfo::Orientation> orientation = displayMatrixOf(object)) {
                stream.rotation = orientation->rotation;
                stream.mirrored = orientation->mirrored;
            }
            readSampleAspect(object.value(QLatin1String("sample_aspect_ratio")), stream);
        }
        stream.startMs = millisecondsOf(object.value(QLatin1String("start_time")));
        // ffprobe gives the disposition flags as 0 or 1.
        stream.attachedPicture = object.value(QLatin1String("disposition"))
                                     .toObject()
                                     .value(QLatin1String("attached_pic"))
                                     .toInt() != 0;
        // Every kind of stream counts toward this longest duration, covers and subtitles among
        // them.
        longestStream = std::max(longestStream, stream.durationMs);
        probe.streams.append(stream);
    }
    // The streams' length stands in only when the container's was missing, zero or unreadable.
    if (probe.durationMs == 0) {
        probe.durationMs = longestStream;
    }
    return probe;
}
