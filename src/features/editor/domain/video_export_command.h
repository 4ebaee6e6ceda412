#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The FFmpeg argument list of one video edit and the tables it is made of. Pure functions, so
// the exact list can be checked without running anything.
class VideoExportCommand {
public:
    // The output formats in the order of the format chips: key and file extension.
    static const QList<std::pair<QString, QString>>& formats();
    static std::optional<QString> extensionOf(const QString& formatKey);
    // The format of a file from its extension (any case); unknown or none -> "MP4".
    static QString detectCurrentFormat(const QString& filePath);

    // A time for -ss / -t: hours unpadded, minutes and seconds two digits, milliseconds three
    // ("0:01:05.500"). Whole seconds alone would turn a kept length under one second into a
    // zero length, which ffmpeg reads as no limit.
    static QString formatDurationForFfmpeg(qint64 ms);
    // Rounds to the nearest integer, halves away from zero (28.5 -> 29).
    static int roundHalfAwayFromZero(double value);

    // Appends the video codec arguments of a format at a compression level (clamped to 0..1).
    static void applyVideoExportFormatArgs(QStringList& arguments, const QString& formatKey,
                                           double compressionLevel);
    // Appends the audio codec arguments of a format (not scaled by the level).
    static void applyAudioExportFormatArgs(QStringList& arguments, const QString& formatKey);

    // The watermark's picture and its top-left in the output frame. ffmpeg turns a sideways
    // stored clip upright before the overlay filter sees it, so the place is one in the upright
    // frame; the filter still keeps the whole picture inside whatever frame it meets.
    // The picture is drawn in square pixels; where the frame's pixels are not square (4:3 on a
    // 1440x1080 picture), it is first scaled to `width` x `height` of the frame's pixels so that
    // players stretch it back to the shape it was drawn in (0: kept as it is).
    struct Overlay {
        QString imagePath;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // The size in the frame's pixels of an overlay drawn `drawn` in square pixels, for a frame
    // whose pixel is `sampleAspect` (width over height) wide.
    static QSize overlayPixels(QSize drawn, double sampleAspect);
    // The overlay's place in the upright output `frame`: its top-left over the preview
    // (`previewTopLeft` within `preview`, which shows the picture upright) carried over, then
    // pulled in so that all of `overlay` lies inside the frame (at 0 where it is larger).
    static QPoint overlayPlacement(QPointF previewTopLeft, QSizeF preview, QSize frame, QSize overlay);
    struct Settings {
        QString inputPath;
        qint64 trimStartMs = 0;
        qint64 trimEndMs = 0;
        std::optional<Overlay> overlay;
        QString formatKey;
        bool removeAudioTrack = false;
        double compressionLevel = 0;
        QString outputPath;
        // The input's first audio stream (0: not known): the audio codec arguments are fitted
        // to what the encoder takes of it (5.1 into AVI's MP3 is mixed to stereo).
        int sourceSampleRate = 0;
        int sourceChannels = 0;
    };
    // The whole list, output path last. A kept length of zero or less sends no "-t" at all.
    static QStringList build(const Settings& settings);

    // "edited_" + milliseconds + extension.
    static QString outputFileName(qint64 epochMs, const QString& extension);
    // What the milliseconds follow: "edited_".
    static QString outputNamePrefix();
};
