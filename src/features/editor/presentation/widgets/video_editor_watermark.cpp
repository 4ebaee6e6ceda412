/*
 * Models a watermark, an optional image with one line of text, and turns it into pixels and files.
 * Sizes are computed in preview units. The text is flattened to one line and its font shrinks
 * until it fits, which gives the box and its position in the preview. renderWatermarkOverlay draws
 * that layout times `scale` into a transparent image, with a blurred shadow under the text. The
 * two coroutines, on a worker thread, either render the overlay to a PNG or copy a picked image
 * into a folder. Worker errors come back as text and are rethrown as AppException once awaited.
 */
#include "features/editor/presentation/widgets/video_editor_watermark.h"

#include <qcorofuture.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "infrastructure/shared/theme/app_fonts.h"
#include "platform/core/app_exception.h"
#include "platform/files/file_system.h"
#include "platform/files/work_file_locks.h"
#include "platform/files/work_file_registry.h"

namespace {
// Shadow constants in preview units; paintWatermarkText multiplies the offset and the blur by
// `scale`.
constexpr double kShadowOpacity = 0.35;
constexpr double kShadowOffsetY = 3;
constexpr double kShadowBlur = 12;

// One pass of a box blur of the alpha channel, along rows or columns.
void boxBlurAlpha(std::vector<float>& alpha, int width, int height, int radius, bool horizontal) {
    if (radius <= 0) {
        return;
    }
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<float> line(length);
    // Running-sum box blur. Each output is the mean of 2 * radius + 1 neighbours, with samples
    // beyond the edge counted as zero, so the edges fade toward transparent. One add and one
    // subtract per step keep each line linear in its length, whatever the radius.
    const float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& { return horizontal ? alpha[l * width + i] : alpha[i * width + l]; };
        // Copied out first, because at() writes back into the same buffer the sliding window still
        // has to read.
        for (int i = 0; i < length; ++i) {
            line[i] = at(i);
        }
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? line[i] : 0.0f;
        }
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            sum -= (out >= 0) ? line[out] : 0.0f;
            sum += (in < length) ? line[in] : 0.0f;
        }
    }
}

// A soft black shadow of the alpha of `source`: three box passes approximate a Gaussian of the
// blur radius's sigma.
QImage blurredShadow(const QImage& source, double blurRadius, double opacity) {
    const int w = source.width();
    const int h = source.height();
    std::vector<float> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[size_t(y) * w + x] = float(qAlpha(row[x]));
        }
    }
    // Example: blur radius 12 gives sigma = 12 * 0.57735 + 0.5 ≈ 7.43.
    const double sigma = blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
    // Box widths for three passes (the usual "boxes for Gauss").
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    // With sigma 0 no pass runs and the shadow keeps the hard text shape. Each pass blurs rows and
    // then columns.
    for (int pass = 0; pass < 3 && sigma > 0; ++pass) {
        const int box = pass < m ? lower : upper;
        const int radius = std::max(0, (box - 1) / 2);
        boxBlurAlpha(alpha, w, h, radius, true);
        boxBlurAlpha(alpha, w, h, radius, false);
    }
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Colour channels stay 0, so black at any alpha is a valid premultiplied pixel. The
            // clamp guards the rounded product.
            const int a = std::clamp(int(std::lround(alpha[size_t(y) * w + x] * opacity)), 0, 255);
            row[x] = qRgba(0, 0, 0, a);
        }
    }
    return shadow;
}

qint64 microsecondsSinceEpoch() {
    using namespace std::chrono;
    // Microsecond resolution, finer than the millisecond stamp in overlay file names.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

QString VideoEditorWatermark::watermarkText() const {
    // "\r\n" is replaced first so it becomes one space, not two.
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line.trimmed();
}

bool VideoEditorWatermark::hasWatermark() const {
    return image.has_value() || !watermarkText().isEmpty();
}

double VideoEditorWatermark::watermarkFontSize() const {
    // 28 % of the image side, kept within 14..36: side 80 gives 22.4 and side 200 gives 36.
    return std::clamp(size * 0.28, 14.0, 36.0);
}

QFont VideoEditorWatermark::watermarkTextFont(double fontSize) {
    QFont font(AppFonts::soraFamily());
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    font.setWeight(QFont::ExtraBold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

double VideoEditorWatermark::textAdvance(const QString& line, double fontSize) {
    return QFontMetricsF(watermarkTextFont(fontSize)).horizontalAdvance(line);
}

// Steps down by one scaled pixel from the base size until the line fits maxWidth or reaches
// kMinFontSize * scale. The final clamp keeps the result in that range. A line that never fits
// ends at the minimum and is then cut by the clip when painted. Empty text returns the base size.
double VideoEditorWatermark::resolveWatermarkTextFontSize(double maxWidth, double scale) const {
    const double base = watermarkFontSize();
    const QString line = watermarkText();
    if (line.isEmpty()) {
        return base * scale;
    }
    double fontSize = base * scale;
    while (fontSize > kMinFontSize * scale) {
        if (textAdvance(line, fontSize) <= maxWidth) {
            break;
        }
        fontSize -= scale;
    }
    return std::clamp(fontSize, kMinFontSize * scale, base * scale);
}

double VideoEditorWatermark::watermarkTextMaxWidth(const QSizeF& preview) const {
    const double usable = std::max(preview.width() - 2 * kMargin, 1.0);
    // With an image the text may use 82 % of the usable width (at least 160), without one 94 % (at
    // least 220), and never more than the usable width. For example, usable 600 gives 492 or 564.
    const double allowance = image ? std::max(160.0, usable * 0.82) : std::max(220.0, usable * 0.94);
    return std::min(usable, allowance);
}

QSizeF VideoEditorWatermark::measureWatermarkTextSize(const QSizeF& preview) const {
    const QString line = watermarkText();
    if (line.isEmpty()) {
        return {0, 0};
    }
    // Padding is taken off before fitting, and the width is capped at `available`, so even at the
    // minimum font the box never passes the allowance.
    const double available = std::max(watermarkTextMaxWidth(preview) - 2 * kTextPaddingX, 1.0);
    const double fontSize = resolveWatermarkTextFontSize(available);
    const double width = std::min(textAdvance(line, fontSize), available);
    return {width + 2 * kTextPaddingX, fontSize * kLineHeight + 2 * kTextPaddingY};
}

QSizeF VideoEditorWatermark::getWatermarkPreviewSize(const QSizeF& preview) const {
    const bool hasImage = image.has_value();
    const bool hasText = !watermarkText().isEmpty();
    if (!hasImage && !hasText) {
        return {0, 0};
    }
    // The image part is a size x size square. The parts stack vertically, with kImageTextGap only
    // when both exist, and the width is the wider part.
    const QSizeF imagePart = hasImage ? QSizeF(size, size) : QSizeF(0, 0);
    const QSizeF textPart = measureWatermarkTextSize(preview);
    const double width = std::max(imagePart.width(), textPart.width());
    const double height = imagePart.height() + (hasImage && hasText ? kImageTextGap : 0) + textPart.height();
    return {width, height};
}

QPointF VideoEditorWatermark::calculateWatermarkPosition(const QSizeF& preview) const {
    const QSizeF box = getWatermarkPreviewSize(preview);
    const double W = preview.width();
    const double H = preview.height();
    const double w = box.width();
    const double h = box.height();
    const double left = kMargin;
    const double centreX = (W - w) / 2;
    const double right = W - w - kMargin;
    const double top = kMargin;
    const double centreY = (H - h) / 2;
    const double bottom = H - h - kMargin;
    switch (position) {
        case WatermarkPosition::topLeft:
            return {left, top};
        case WatermarkPosition::topCenter:
            return {centreX, top};
        case WatermarkPosition::topRight:
            return {right, top};
        case WatermarkPosition::centerLeft:
            return {left, centreY};
        case WatermarkPosition::center:
            return {centreX, centreY};
        case WatermarkPosition::centerRight:
            return {right, centreY};
        case WatermarkPosition::bottomLeft:
            return {left, bottom};
        case WatermarkPosition::bottomCenter:
            return {centreX, bottom};
        case WatermarkPosition::bottomRight:
            return {right, bottom};
        case WatermarkPosition::custom:
            break;
    }
    // A custom offset is clamped so the whole box stays inside the preview. The max(…, 0) keeps
    // std::clamp's upper bound from falling below 0 when the box is larger than the preview.
    return {std::clamp(customOffset.x(), 0.0, std::max(W - w, 0.0)),
            std::clamp(customOffset.y(), 0.0, std::max(H - h, 0.0))};
}

void VideoEditorWatermark::paintWatermarkText(QPainter& painter, const QRectF& line, const QString& text,
                                              double fontSize, double scale) {
    if (text.isEmpty() || line.width() <= 0 || line.height() <= 0) {
        return;
    }
    const QFont font = watermarkTextFont(fontSize);
    const QFontMetricsF metrics(font);
    // The line box is 1.15 x the size; the glyphs sit in its middle.
    const double baseline = (line.height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();

    // The shadow: the text's own shape, blurred, black at 35 %, 3 x scale lower.
    const double blur = kShadowBlur * scale;
    // Room around the line for the blur to spread: blur 12 gives pad 20.
    const int pad = int(std::ceil(blur * 1.5)) + 2;
    // The shape is drawn at the device's pixel ratio, and the blur radius is multiplied by it at
    // the next step, so the shadow keeps pace with the text on high-density targets.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize shapeSize(int(std::ceil((line.width() + 2 * pad) * ratio)),
                          int(std::ceil((line.height() + 2 * pad) * ratio)));
    QImage shape(shapeSize, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter shapePainter(&shape);
        shapePainter.scale(ratio, ratio);
        shapePainter.setRenderHint(QPainter::TextAntialiasing);
        shapePainter.setFont(font);
        shapePainter.setPen(Qt::black);
        // The same clip as the text below, so the shadow of a cut-off line is cut off the same
        // way.
        shapePainter.setClipRect(QRectF(pad, pad, line.width(), line.height()));
        shapePainter.drawText(QPointF(pad, pad + baseline), text);
    }
    QImage shadow = blurredShadow(shape, blur * ratio, kShadowOpacity);
    shadow.setDevicePixelRatio(ratio);
    // The pad is moved back and the image shifted down by the scaled offset, so the shadow lines
    // up under the text.
    painter.drawImage(QPointF(line.left() - pad, line.top() - pad + kShadowOffsetY * scale), shadow);

    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The clip is intersected with any existing clip; save() and restore() undo it and the font
    // and pen.
    painter.setClipRect(line, Qt::IntersectClip);
    painter.drawText(QPointF(line.left(), line.top() + baseline), text);
    painter.restore();
}

QImage VideoEditorWatermark::renderWatermarkOverlay(const QSizeF& preview, double scale) const {
    const QSizeF box = getWatermarkPreviewSize(preview);
    // At least 1 x 1, so an empty watermark still gets a canvas. A null canvas returns a null
    // image, which createWatermarkOverlayFile reports with failureText.
    const int W = std::max(1, int(std::lround(box.width() * scale)));
    const int H = std::max(1, int(std::lround(box.height() * scale)));
    QImage canvas(W, H, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        return {};
    }
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    double y = 0;
    const QString line = watermarkText();
    if (image) {
        const int side = std::max(1, int(std::lround(size * scale)));
        QImageReader reader(*image);
        reader.setAutoTransform(true);
        // Decoded no larger than the square; a turned picture comes out turned, which still fits.
        const QSize own = reader.size();
        if (own.isValid() && !own.isEmpty()) {
            // Decoded at the square's size with its shape kept: a 4000 x 3000 picture and side 80
            // come out 80 x 60. expandedTo keeps both sides at least 1.
            reader.setScaledSize(own.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        }
        const QImage picture = reader.read();
        if (picture.isNull()) {
            // Thrown out of the render; createWatermarkOverlayFile catches it in its worker and
            // returns its text.
            throw AppException(reader.errorString());
        }
        // As the preview shows it: fitted inside the square with its shape kept, centred in it.
        const QRectF square((W - side) / 2.0, 0, side, side);
        const QSizeF fitted = QSizeF(picture.size()).scaled(square.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                          picture);
        y = side;
    }
    if (image && !line.isEmpty()) {
        y += kImageTextGap * scale;
    }
    if (!line.isEmpty()) {
        // The available width here is the canvas width less the scaled padding, and the font
        // search runs in scaled pixels.
        const double available = std::max(W - 2 * kTextPaddingX * scale, 1.0);
        const double fontSize = resolveWatermarkTextFontSize(available, scale);
        const double width = std::min(textAdvance(line, fontSize), available);
        // The line is centred horizontally and placed kTextPaddingY (scaled) below the image and
        // gap.
        const QRectF lineRect((W - width) / 2, y + kTextPaddingY * scale, width, fontSize * kLineHeight);
        paintWatermarkText(painter, lineRect, line, fontSize, scale);
    }
    painter.end();
    return canvas;
}

QCoro::Task<QString> VideoEditorWatermark::createWatermarkOverlayFile(QString folder, QSizeF preview,
                                                                      double scale,
                                                                      QString failureText) const {
    AppFonts::ensureLoaded();
    struct Outcome {
        QString path;
        QString error;
    };
    // A value copy is captured, so the worker reads no member of *this while this coroutine is
    // suspended.
    const VideoEditorWatermark copy = *this;
    const QString name = QStringLiteral("watermark_") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
                         QStringLiteral(".png");
    const QString path = QDir(folder).absoluteFilePath(name);
    auto work = [copy, preview, scale, path, failureText]() -> Outcome {
        QImage overlay;
        try {
            overlay = copy.renderWatermarkOverlay(preview, scale);
        } catch (const AppException& error) {
            return {{}, error.message()};
        }
        QByteArray bytes;
        // A null overlay and a failed PNG encoding both leave `bytes` empty and are reported with
        // the caller's failureText.
        if (!overlay.isNull()) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!overlay.save(&buffer, "PNG")) {
                bytes.clear();
            }
        }
        if (bytes.isEmpty()) {
            return {{}, failureText};
        }
        try {
            // Held from its making (the export's guard takes it over); names the system's
            // reason ("No space left on device"), also when only the flush at the end fails.
            writeWorkFileDurably(path, bytes);
        } catch (const FileSystemError& error) {
            return {{}, error.message()};
        }
        return {path, {}};
    };
    QFuture<Outcome> future = QtConcurrent::run(work);
    // The worker returns errors inside Outcome instead of throwing across threads; they are turned
    // into an AppException here.
    const Outcome outcome = co_await future;
    if (!outcome.error.isEmpty()) {
        throw AppException(outcome.error);
    }
    co_return outcome.path;
}

QString VideoEditorWatermark::workingCopyName(const QString& pickedPath, qint64 microseconds) {
    const QString fileName = QFileInfo(pickedPath).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The file's own extension with its dot and case; a leading dot names a file without one.
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    return QStringLiteral("watermark_") + QString::number(microseconds) + extension;
}

QCoro::Task<QString> VideoEditorWatermark::createWatermarkWorkingCopy(QString pickedPath, QString folder) {
    const QString target =
        QDir(folder).absoluteFilePath(workingCopyName(pickedPath, microsecondsSinceEpoch()));
    QFuture<QString> future = QtConcurrent::run([pickedPath, target]() -> QString {
        // Held from its making for as long as this instance runs (a quit deletes it), so
        // another instance's start-up sweep leaves it.
        if (!WorkFileLocks::create(target)) {
            return QStringLiteral("Cannot copy ") + pickedPath;
        }
        try {
            copyFileDurablyInto(pickedPath, target);
        } catch (const FileSystemError& error) {
            // On a failed copy the partial target is removed and its lock released, so nothing of
            // it stays behind.
            QFile::remove(target);
            WorkFileLocks::release(target);
            return error.message();
        }
        // Registered only after the copy has succeeded.
        WorkFileRegistry::add(target);
        return {};
    });
    const QString error = co_await future;
    if (!error.isEmpty()) {
        // Failures cross back as text and are rethrown on the awaiting side, as in
        // createWatermarkOverlayFile.
        throw AppException(error);
    }
    co_return target;
}
