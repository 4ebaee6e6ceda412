/*
 * Builds the FFmpeg arguments of a video edit as pure functions, taking the format table and codec
 * arguments from VideoFormatTable and the fitted audio arguments from AudioEncoderLimits. build
 * puts them in a fixed order: seek and length, then the input, then either the overlay filter
 * graph or a plain video map, then video codec arguments, then audio mapping or removal, and the
 * output path last. overlayPlacement and overlayPixels work out the overlay's position and scaled
 * size that a caller stores in Settings before calling build.
 */
#include "features/editor/domain/video_export_command.h"

#include "infrastructure/shared/media/video_format_table.h"
#include "platform/ffmpeg/audio_encoder_limits.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {
// The format assumed when the extension is missing from the table.
const QString kMp4 = QStringLiteral("MP4");
}  // namespace

const QList<std::pair<QString, QString>>& VideoExportCommand::formats() {
    return VideoFormatTable::formats();
}

std::optional<QString> VideoExportCommand::extensionOf(const QString& formatKey) {
    return VideoFormatTable::extensionOf(formatKey);
}

QString VideoExportCommand::detectCurrentFormat(const QString& filePath) {
    return VideoFormatTable::formatOf(filePath).value_or(kMp4);
}

QString VideoExportCommand::formatDurationForFfmpeg(qint64 ms) {
    return ffmpegTimeText(ms);
}

int VideoExportCommand::roundHalfAwayFromZero(double value) {
    return int(std::round(value));
}

QPoint VideoExportCommand::overlayPlacement(QPointF previewTopLeft, QSizeF preview, QSize frame,
                                            QSize overlay) {
    // An empty preview would divide by zero, so a scale of 1 keeps the preview coordinate
    // unchanged. For example, a 360-wide preview of a 1080-wide frame gives scaleX 3, so x 100.5
    // becomes 301.5 and rounds to 302.
    const double scaleX = preview.width() > 0 ? frame.width() / preview.width() : 1.0;
    const double scaleY = preview.height() > 0 ? frame.height() / preview.height() : 1.0;
    const int x = roundHalfAwayFromZero(previewTopLeft.x() * scaleX);
    const int y = roundHalfAwayFromZero(previewTopLeft.y() * scaleY);
    // An overlay of unknown size (-1 x -1) counts as a point.
    const int maxX = std::max(0, frame.width() - std::max(0, overlay.width()));
    const int maxY = std::max(0, frame.height() - std::max(0, overlay.height()));
    // For example, with a frame 1920 wide and an overlay 300 wide, x 1700 is pulled back to maxX
    // 1620. An overlay wider than the frame gives maxX 0, so it is placed at 0.
    return {std::clamp(x, 0, maxX), std::clamp(y, 0, maxY)};
}

QSize VideoExportCommand::overlayPixels(QSize drawn, double sampleAspect) {
    // An empty drawn size, or an aspect that is zero, negative or NaN, comes back unchanged.
    if (drawn.isEmpty() || !(sampleAspect > 0)) {
        return drawn;
    }
    // Only the width changes, because sampleAspect is one pixel's width over its height. For
    // example, 200 drawn pixels on 4:3 pixels (1.333) become 150 frame pixels; the result is never
    // below 1.
    return QSize(std::max(1, roundHalfAwayFromZero(drawn.width() / sampleAspect)), drawn.height());
}

void VideoExportCommand::applyVideoExportFormatArgs(QStringList& arguments, const QString& formatKey,
                                                    double compressionLevel) {
    arguments << VideoFormatTable::videoCodecArgs(formatKey, compressionLevel);
}

void VideoExportCommand::applyAudioExportFormatArgs(QStringList& arguments, const QString& formatKey) {
    // The editor's audio is not scaled by its compression level.
    arguments << VideoFormatTable::audioCodecArgs(formatKey, 0);
}

QStringList VideoExportCommand::build(const Settings& settings) {
    QStringList arguments;
    const qint64 lengthMs = settings.trimEndMs - settings.trimStartMs;
    // Placed before -i, the seek and length are input options, so they act on the input being
    // read.
    arguments << QStringLiteral("-ss") << formatDurationForFfmpeg(settings.trimStartMs);
    if (lengthMs > 0) {
        arguments << QStringLiteral("-t") << formatDurationForFfmpeg(lengthMs);
    }
    arguments << QStringLiteral("-i") << settings.inputPath;
    if (settings.overlay) {
        arguments << QStringLiteral("-i") << settings.overlay->imagePath
                  << QStringLiteral("-filter_complex")
                  // Clipped to the frame the filter meets (W x H, the picture w x h): a place
                  // worked out for another shape never puts the mark outside the picture.
                  << QStringLiteral(
                         "[1:v]format=rgba%1[wm];[0:v][wm]overlay=x='clip(%2,0,max(0,W-w))':"
                         "y='clip(%3,0,max(0,H-h))':format=auto,format=yuv420p[vout]")
                         .arg(settings.overlay->width > 0 && settings.overlay->height > 0
                                  ? QStringLiteral(",scale=%1:%2")
                                        .arg(settings.overlay->width)
                                        .arg(settings.overlay->height)
                                  : QString())
                         .arg(settings.overlay->x)
                         .arg(settings.overlay->y)
                  << QStringLiteral("-map") << QStringLiteral("[vout]");
    } else {
        // With no overlay, only the input's first video stream is mapped, and it is converted to
        // yuv420p, the same pixel format the overlay graph ends in.
        arguments << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-pix_fmt")
                  << QStringLiteral("yuv420p");
    }
    applyVideoExportFormatArgs(arguments, settings.formatKey, settings.compressionLevel);
    if (settings.removeAudioTrack) {
        arguments << QStringLiteral("-an");
    } else {
        // The trailing "?" makes the audio map optional, so an input without audio does not make
        // FFmpeg fail.
        arguments << QStringLiteral("-map") << QStringLiteral("0:a?");
        // The audio arguments are collected in their own list so that fitCodecArguments can adjust
        // them to the source's rate and channels before they are appended.
        QStringList audio;
        applyAudioExportFormatArgs(audio, settings.formatKey);
        arguments << AudioEncoderLimits::fitCodecArguments(audio, settings.sourceSampleRate,
                                                           settings.sourceChannels);
    }
    // The output is a staging file made (empty) before FFmpeg starts.
    arguments << QStringLiteral("-y") << settings.outputPath;
    return arguments;
}

QString VideoExportCommand::outputFileName(qint64 epochMs, const QString& extension) {
    // Plain concatenation with no separator added: epoch 123 and ".mp4" give "edited_123.mp4".
    return outputNamePrefix() + QString::number(epochMs) + extension;
}

QString VideoExportCommand::outputNamePrefix() {
    return QStringLiteral("edited_");
}
