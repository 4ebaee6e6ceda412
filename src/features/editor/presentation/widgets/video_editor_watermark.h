#pragma once

#include <QCoroTask>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

#include "features/editor/presentation/widgets/watermark_position.h"

class QPainter;

// The video editor's watermark: a line of text and/or an image stacked in one box, its size,
// its place over the preview and the overlay image the export burns in. All geometry is in
// logical pixels of the preview; the export scales it by the video's width over the
// preview's width.
struct VideoEditorWatermark {
    static constexpr double kMinSize = 40;
    static constexpr double kMaxSize = 200;
    static constexpr double kMargin = 20;
    static constexpr double kMinFontSize = 10;
    static constexpr double kLineHeight = 1.15;
    static constexpr double kTextPaddingX = 14;
    static constexpr double kTextPaddingY = 6;
    static constexpr double kImageTextGap = 8;
    static inline const QPointF kDefaultCustomOffset{50, 50};

    QString text;                  // as typed
    std::optional<QString> image;  // the working copy of the chosen image
    WatermarkPosition position = WatermarkPosition::bottomRight;
    QPointF customOffset = kDefaultCustomOffset;
    double size = 100;  // the image's side and the base of the font size

    // The typed text on one line (line breaks as spaces), trimmed.
    QString watermarkText() const;
    bool hasWatermark() const;
    // size x 0.28, within 14..36.
    double watermarkFontSize() const;

    // Sora, weight 800, at that pixel size (already multiplied by the scale).
    static QFont watermarkTextFont(double fontSize);
    // The text's width on one line, without limit.
    static double textAdvance(const QString& text, double fontSize);
    // The largest size from watermarkFontSize() x scale down in steps of scale that keeps the
    // text on one line within maxWidth, never below 10 x scale.
    double resolveWatermarkTextFontSize(double maxWidth, double scale = 1) const;
    double watermarkTextMaxWidth(const QSizeF& preview) const;
    // The text part of the box (padding included); empty without text.
    QSizeF measureWatermarkTextSize(const QSizeF& preview) const;
    // The whole box.
    QSizeF getWatermarkPreviewSize(const QSizeF& preview) const;
    // The box's top-left: anchors 20 from the edges (not clamped); custom clamped inside.
    QPointF calculateWatermarkPosition(const QSizeF& preview) const;

    // Paints one line of watermark text (white, with its soft shadow) in `line`, whose height
    // is the line height; the text is cut at the line's width.
    static void paintWatermarkText(QPainter& painter, const QRectF& line, const QString& text,
                                   double fontSize, double scale);

    // The overlay at scale: a transparent canvas of the box times the scale, the image fitted
    // inside its square with its aspect ratio kept and centred in it (as the preview shows
    // it), the text centred below. Throws AppException when the image cannot be read; returns
    // a null image when the canvas cannot be made.
    QImage renderWatermarkOverlay(const QSizeF& preview, double scale) const;
    // Writes the overlay as "watermark_<ms>.png" in `folder` (off the UI thread) and gives its
    // path. Fails with AppException(failureText) when no PNG comes out, or with the image's
    // read error.
    QCoro::Task<QString> createWatermarkOverlayFile(QString folder, QSizeF preview, double scale,
                                                    QString failureText) const;

    // Copies a picked file into `folder` as "watermark_<µs><its own extension>" (off the UI
    // thread) and gives the copy's path. Throws AppException when the copy fails.
    static QCoro::Task<QString> createWatermarkWorkingCopy(QString pickedPath, QString folder);
    // The working copy's name for a picked file at a time in microseconds.
    static QString workingCopyName(const QString& pickedPath, qint64 microseconds);
};
