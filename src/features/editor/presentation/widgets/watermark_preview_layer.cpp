/*
 * Draws the watermark over the video preview and lets the user move it. WatermarkPreviewLayer
 * listens for the shared state's changed signal, and on every change or resize it places its one
 * child, WatermarkPreviewBox, at the place and size the watermark model computes for the layer's
 * size, or hides it when there is no watermark. The box paints the image square above the text
 * line and turns mouse moves and arrow keys into offsets written back to the state, which signals
 * changed and so lays the box out again. Apart from the state, the box keeps only the preview
 * size, its press and drag flags and a cached decoded image.
 */
#include "features/editor/presentation/widgets/watermark_preview_layer.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "infrastructure/shared/views/focus_ring.h"

namespace {
// Width of the white frame around the image square, and also how far the image is inset inside it.
constexpr qreal kImageBorder = 2;
constexpr qreal kImageRadius = 4;
}  // namespace

WatermarkPreviewBox::WatermarkPreviewBox(VideoEditorWatermarkState* state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeAllCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WatermarkPreviewBox::setPreviewSize(const QSizeF& preview) {
    m_preview = preview;
    update();
}

// Decodes only when the path or the pixel bound differs from the last call, otherwise returns the
// cached image; the bound is in device pixels, so a change of screen scale also decodes again.
const QImage& WatermarkPreviewBox::picture(const QSize& bound) {
    const QString path = m_state->watermark().image.value_or(QString());
    if (path != m_picturePath || bound != m_pictureBound) {
        m_picturePath = path;
        m_pictureBound = bound;
        // Read with the reader's allocation limit; decoded no larger than the square.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // The size is invalid when the header can't be read; the file is then read at its own
        // size, and a failed read leaves m_picture null, which paintEvent skips.
        const QSize own = reader.size();
        if (own.isValid()) {
            // Example: a 1000x500 image with a 100x100 bound is decoded at 100x50.
            reader.setScaledSize(own.scaled(bound, Qt::KeepAspectRatio));
        }
        m_picture = reader.read();
    }
    return m_picture;
}

void WatermarkPreviewBox::paintEvent(QPaintEvent*) {
    if (!m_state) {
        return;
    }
    const VideoEditorWatermark& watermark = m_state->watermark();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal boxWidth = width();
    qreal y = 0;
    if (watermark.image) {
        // The image square's side is the watermark size in logical pixels, centred across the
        // box's width.
        const qreal side = watermark.size;
        const QRectF square((boxWidth - side) / 2, 0, side, side);
        const QRectF inner = square.adjusted(kImageBorder, kImageBorder, -kImageBorder, -kImageBorder);
        const qreal ratio = devicePixelRatioF();
        // Decoding at the inner size times the device pixel ratio keeps the image sharp on dense
        // screens; a 96-pixel inner side at ratio 2 asks for 192x192.
        const QImage& image = picture((inner.size() * ratio).toSize());
        if (!image.isNull()) {
            // Fitted inside, aspect ratio kept (letterboxed).
            const QSizeF fitted = QSizeF(image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
            const QRectF target(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            QPainterPath clip;
            // A radius one less than the frame's keeps the image corners inside the drawn border.
            clip.addRoundedRect(inner, kImageRadius - 1, kImageRadius - 1);
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(target, image);
            painter.restore();
        }
        painter.setPen(QPen(Qt::white, kImageBorder));
        painter.setBrush(Qt::NoBrush);
        // The 1-pixel inset keeps the 2-pixel pen wholly inside the square.
        painter.drawRoundedRect(square.adjusted(1, 1, -1, -1), kImageRadius, kImageRadius);
        y = side;
    }
    const QString line = watermark.watermarkText();
    if (!line.isEmpty()) {
        if (watermark.image) {
            y += VideoEditorWatermark::kImageTextGap;
        }
        const QSizeF textPart = watermark.measureWatermarkTextSize(m_preview);
        // 28 logical pixels come off the maximum text width before the font size is resolved, and
        // the width never drops below 1.
        const double available = std::max(watermark.watermarkTextMaxWidth(m_preview) - 28, 1.0);
        const double fontSize = watermark.resolveWatermarkTextFontSize(available);
        // The measured text part is centred in the box; the horizontal padding is taken off both
        // sides and the vertical padding added at the top.
        const QRectF lineRect((boxWidth - textPart.width()) / 2 + VideoEditorWatermark::kTextPaddingX,
                              y + VideoEditorWatermark::kTextPaddingY,
                              textPart.width() - 2 * VideoEditorWatermark::kTextPaddingX,
                              fontSize * VideoEditorWatermark::kLineHeight);
        VideoEditorWatermark::paintWatermarkText(painter, lineRect, line, fontSize, 1);
    }
    // The dashed ring shows only for keyboard focus, not after a mouse click.
    if (FocusRing::keyboardFocused(this)) {
        QPen ring(Qt::white, 1, Qt::DashLine);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void WatermarkPreviewBox::startDrag() {
    // An anchored box first turns custom at its current computed place, so the move starts from
    // where it is instead of jumping; a box that is already custom keeps its offset.
    if (m_state->watermark().position != WatermarkPosition::custom) {
        m_state->beginDrag(m_state->watermark().calculateWatermarkPosition(m_preview));
    }
}

void WatermarkPreviewBox::dragBy(const QPointF& delta) {
    // Limits of the build the box was laid out in.
    const QPointF offset = m_state->watermark().customOffset;
    const QSizeF box = m_state->watermark().getWatermarkPreviewSize(m_preview);
    const double maxX = m_preview.width() - box.width();
    const double maxY = m_preview.height() - box.height();
    // Each axis is clamped to the preview: a 300-wide preview and an 80-wide box allow x from 0 to
    // 220.
    const double x = std::min(std::max(offset.x() + delta.x(), 0.0), maxX);
    const double y = std::min(std::max(offset.y() + delta.y(), 0.0), maxY);
    m_state->setCustomWatermarkOffset(QPointF(x, y));
}

void WatermarkPreviewBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_state) {
        event->ignore();
        return;
    }
    // Only a pointer that moves drags: a click alone keeps an anchored box where it is.
    m_pressed = true;
    m_dragging = false;
    // Global coordinates keep the delta correct while the box itself moves under the pointer.
    m_lastGlobal = event->globalPosition();
}

void WatermarkPreviewBox::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || !m_state) {
        event->ignore();
        return;
    }
    const QPointF now = event->globalPosition();
    const QPointF delta = now - m_lastGlobal;
    // A move of no distance neither starts a drag nor changes the state.
    if (delta.isNull()) {
        return;
    }
    if (!m_dragging) {
        m_dragging = true;
        startDrag();
    }
    // The last position advances on each move, so each delta is measured from the previous event.
    m_lastGlobal = now;
    dragBy(delta);
}

// Only a left-button release ends the press; releasing other buttons leaves it running.
void WatermarkPreviewBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        m_dragging = false;
    }
}

void WatermarkPreviewBox::keyPressEvent(QKeyEvent* event) {
    const qreal step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    QPointF delta;
    switch (event->key()) {
        case Qt::Key_Left:
            delta = {-step, 0};
            break;
        case Qt::Key_Right:
            delta = {step, 0};
            break;
        case Qt::Key_Up:
            delta = {0, -step};
            break;
        case Qt::Key_Down:
            delta = {0, step};
            break;
        default:
            // Keys other than the arrows go to the base class handler.
            QWidget::keyPressEvent(event);
            return;
    }
    if (m_state) {
        // Each arrow press converts an anchored box first, then applies the same clamping as a
        // mouse drag.
        startDrag();
        dragBy(delta);
    }
}

WatermarkPreviewLayer::WatermarkPreviewLayer(VideoEditorWatermarkState* state, QWidget* parent)
    : QWidget(parent), m_state(state), m_box(new WatermarkPreviewBox(state, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Every state change, including the offsets written by the box's own drags, lays the box out
    // again.
    connect(state, &VideoEditorWatermarkState::changed, this, &WatermarkPreviewLayer::relayout);
    relayout();
}

void WatermarkPreviewLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void WatermarkPreviewLayer::relayout() {
    if (!m_state) {
        return;
    }
    const VideoEditorWatermark& watermark = m_state->watermark();
    const bool shown = watermark.hasWatermark();
    m_box->setVisible(shown);
    if (!shown) {
        return;
    }
    const QSizeF preview = size();
    const QSizeF box = watermark.getWatermarkPreviewSize(preview);
    const QPointF topLeft = watermark.calculateWatermarkPosition(preview);
    m_box->setPreviewSize(preview);
    // The position is rounded to the nearest pixel and the size rounded up, so the box is never
    // smaller than the measured watermark.
    m_box->setGeometry(int(std::lround(topLeft.x())), int(std::lround(topLeft.y())),
                       int(std::ceil(box.width())), int(std::ceil(box.height())));
    // Repaints even when the geometry is unchanged, since the content may have changed.
    m_box->update();
}
