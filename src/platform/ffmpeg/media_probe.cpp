#include "platform/ffmpeg/media_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "platform/core/app_exception.h"

namespace {
// ffprobe writes most numbers as JSON strings ("1.000000", "44100").
qint64 integerOf(const QJsonValue& value) {
    if (value.isDouble()) {
        return static_cast<qint64>(value.toDouble());
    }
    return value.toString().toLongLong();
}

qint64 millisecondsOf(const QJsonValue& seconds) {
    bool ok = false;
    const double value = seconds.isDouble() ? seconds.toDouble() : seconds.toString().toDouble(&ok);
    if ((!seconds.isDouble() && !ok) || !std::isfinite(value) || value <= 0) {
        return 0;
    }
    return std::llround(value * 1000.0);
}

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
// The display matrix's angle among a stream's side data, when it has one.
std::optional<double> displayMatrixAngleOf(const QJsonObject& stream) {
    for (const QJsonValue& value : stream.value(QLatin1String("side_data_list")).toArray()) {
        const QJsonObject sideData = value.toObject();
        if (sideData.value(QLatin1String("side_data_type")).toString() == QLatin1String("Display Matrix") &&
            sideData.contains(QLatin1String("rotation"))) {
            const QJsonValue rotation = sideData.value(QLatin1String("rotation"));
            return rotation.isDouble() ? rotation.toDouble() : rotation.toString().toDouble();
        }
    }
    return std::nullopt;
}
}  // namespace

QSize MediaStreamInfo::displaySize() const {
    return rotation == 90 || rotation == 270 ? QSize(height, width) : QSize(width, height);
}

int MediaStreamInfo::rotationOfDisplayMatrixAngle(double counterClockwiseDegrees) {
    if (!std::isfinite(counterClockwiseDegrees)) {
        return 0;
    }
    // Clockwise, in [0, 360).
    double clockwise = std::fmod(-std::round(counterClockwiseDegrees), 360.0);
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

std::optional<MediaStreamInfo> MediaProbe::firstStream(MediaStreamKind kind) const {
    for (const MediaStreamInfo& stream : streams) {
        if (stream.kind == kind) {
            return stream;
        }
    }
    return std::nullopt;
}

std::optional<MediaStreamInfo> MediaProbe::firstVideo() const {
    for (const MediaStreamInfo& stream : streams) {
        if (stream.kind == MediaStreamKind::Video && !stream.attachedPicture) {
            return stream;
        }
    }
    return std::nullopt;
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
    qint64 longestStream = 0;
    for (const QJsonValue& value : root.value(QLatin1String("streams")).toArray()) {
        const QJsonObject object = value.toObject();
        MediaStreamInfo stream;
        stream.index = object.value(QLatin1String("index")).toInt();
        stream.kind = kindOf(object.value(QLatin1String("codec_type")).toString());
        stream.codecName = object.value(QLatin1String("codec_name")).toString();
        stream.width = object.value(QLatin1String("width")).toInt();
        stream.height = object.value(QLatin1String("height")).toInt();
        stream.durationMs = millisecondsOf(object.value(QLatin1String("duration")));
        stream.sampleRate = static_cast<int>(integerOf(object.value(QLatin1String("sample_rate"))));
        stream.channels = object.value(QLatin1String("channels")).toInt();
        if (stream.kind == MediaStreamKind::Audio) {
            stream.bitsPerRawSample =
                static_cast<int>(integerOf(object.value(QLatin1String("bits_per_raw_sample"))));
        }
        if (stream.kind == MediaStreamKind::Video) {
            if (const std::optional<double> angle = displayMatrixAngleOf(object)) {
                stream.rotation = MediaStreamInfo::rotationOfDisplayMatrixAngle(*angle);
            }
        }
        stream.attachedPicture = object.value(QLatin1String("disposition"))
                                     .toObject()
                                     .value(QLatin1String("attached_pic"))
                                     .toInt() != 0;
        longestStream = std::max(longestStream, stream.durationMs);
        probe.streams.append(stream);
    }
    if (probe.durationMs == 0) {
        probe.durationMs = longestStream;
    }
    return probe;
}
