#include "features/editor/domain/video_export_command.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {
const QString kMp4 = QStringLiteral("MP4");
}  // namespace

const QList<std::pair<QString, QString>>& VideoExportCommand::formats() {
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("MP4"), QStringLiteral(".mp4")}, {QStringLiteral("AVI"), QStringLiteral(".avi")},
        {QStringLiteral("MOV"), QStringLiteral(".mov")}, {QStringLiteral("FLV"), QStringLiteral(".flv")},
        {QStringLiteral("3GP"), QStringLiteral(".3gp")}, {QStringLiteral("WEBM"), QStringLiteral(".webm")},
        {QStringLiteral("MKV"), QStringLiteral(".mkv")},
    };
    return table;
}

std::optional<QString> VideoExportCommand::extensionOf(const QString& formatKey) {
    for (const auto& [key, extension] : formats()) {
        if (key == formatKey) {
            return extension;
        }
    }
    return std::nullopt;
}

QString VideoExportCommand::detectCurrentFormat(const QString& filePath) {
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return kMp4;
    }
    const QString extension = name.mid(dot).toLower();
    for (const auto& [key, ext] : formats()) {
        if (ext == extension) {
            return key;
        }
    }
    return kMp4;
}

QString VideoExportCommand::formatDurationForFfmpeg(qint64 ms) {
    ms = std::max<qint64>(ms, 0);
    const qint64 hours = ms / 3'600'000;
    const qint64 minutes = (ms / 60'000) % 60;
    const qint64 seconds = (ms / 1000) % 60;
    const qint64 millis = ms % 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

int VideoExportCommand::roundHalfAwayFromZero(double value) {
    return int(std::round(value));
}

void VideoExportCommand::applyVideoExportFormatArgs(QStringList& arguments, const QString& formatKey,
                                                    double compressionLevel) {
    const double v = std::isnan(compressionLevel) ? 0.0 : std::clamp(compressionLevel, 0.0, 1.0);
    const QString crf = QString::number(roundHalfAwayFromZero(23 + 11 * v));
    const QString vp9Crf = QString::number(roundHalfAwayFromZero(32 + 10 * v));
    const QString q = QString::number(roundHalfAwayFromZero(5 + 4 * v));
    const QString flv = QString::number(roundHalfAwayFromZero(1500 - 800 * v));
    if (formatKey == QLatin1String("AVI")) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v") << q
                  << QStringLiteral("-f") << QStringLiteral("avi");
    } else if (formatKey == QLatin1String("MOV")) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                  << QStringLiteral("fast") << QStringLiteral("-crf") << crf << QStringLiteral("-movflags")
                  << QStringLiteral("+faststart") << QStringLiteral("-f") << QStringLiteral("mov");
    } else if (formatKey == QLatin1String("FLV")) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("flv1") << QStringLiteral("-b:v")
                  << flv + QLatin1Char('k') << QStringLiteral("-f") << QStringLiteral("flv");
    } else if (formatKey == QLatin1String("3GP")) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v") << q
                  << QStringLiteral("-r") << QStringLiteral("24") << QStringLiteral("-f")
                  << QStringLiteral("3gp");
    } else if (formatKey == QLatin1String("WEBM")) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-b:v")
                  << QStringLiteral("0") << QStringLiteral("-crf") << vp9Crf << QStringLiteral("-deadline")
                  << QStringLiteral("good") << QStringLiteral("-row-mt") << QStringLiteral("1")
                  << QStringLiteral("-f") << QStringLiteral("webm");
    } else if (formatKey == QLatin1String("MKV")) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                  << QStringLiteral("fast") << QStringLiteral("-crf") << crf << QStringLiteral("-f")
                  << QStringLiteral("matroska");
    } else {
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                  << QStringLiteral("fast") << QStringLiteral("-crf") << crf << QStringLiteral("-movflags")
                  << QStringLiteral("+faststart") << QStringLiteral("-f") << QStringLiteral("mp4");
    }
}

void VideoExportCommand::applyAudioExportFormatArgs(QStringList& arguments, const QString& formatKey) {
    if (formatKey == QLatin1String("AVI")) {
        arguments << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-b:a")
                  << QStringLiteral("128k");
    } else if (formatKey == QLatin1String("FLV")) {
        arguments << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-ar")
                  << QStringLiteral("44100") << QStringLiteral("-b:a") << QStringLiteral("128k");
    } else if (formatKey == QLatin1String("3GP")) {
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                  << QStringLiteral("96k");
    } else if (formatKey == QLatin1String("WEBM")) {
        arguments << QStringLiteral("-c:a") << QStringLiteral("libopus") << QStringLiteral("-b:a")
                  << QStringLiteral("128k");
    } else {
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                  << QStringLiteral("128k");
    }
}

QStringList VideoExportCommand::build(const Settings& settings) {
    QStringList arguments;
    const qint64 lengthMs = settings.trimEndMs - settings.trimStartMs;
    arguments << QStringLiteral("-ss") << formatDurationForFfmpeg(settings.trimStartMs);
    if (lengthMs > 0) {
        arguments << QStringLiteral("-t") << formatDurationForFfmpeg(lengthMs);
    }
    arguments << QStringLiteral("-i") << settings.inputPath;
    if (settings.overlay) {
        arguments << QStringLiteral("-i") << settings.overlay->imagePath << QStringLiteral("-filter_complex")
                  << QStringLiteral(
                         "[1:v]format=rgba[wm];[0:v][wm]overlay=%1:%2:format=auto,format=yuv420p[vout]")
                         .arg(settings.overlay->x)
                         .arg(settings.overlay->y)
                  << QStringLiteral("-map") << QStringLiteral("[vout]");
    } else {
        arguments << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-pix_fmt")
                  << QStringLiteral("yuv420p");
    }
    applyVideoExportFormatArgs(arguments, settings.formatKey, settings.compressionLevel);
    if (settings.removeAudioTrack) {
        arguments << QStringLiteral("-an");
    } else {
        arguments << QStringLiteral("-map") << QStringLiteral("0:a?");
        applyAudioExportFormatArgs(arguments, settings.formatKey);
    }
    arguments << settings.outputPath;
    return arguments;
}

QString VideoExportCommand::outputFileName(qint64 epochMs, const QString& extension) {
    return QStringLiteral("edited_") + QString::number(epochMs) + extension;
}
