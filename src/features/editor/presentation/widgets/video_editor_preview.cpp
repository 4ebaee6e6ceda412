/*
 * Shows a video controller's frames letterboxed in a black widget, with an optional overlay layer
 * and a fading play symbol centred over the picture. relayout() is the one place geometry is
 * computed. It fits the video rectangle to the controller's aspect ratio, sizes the frame view and
 * the overlay to it, centres the symbol, and reports the fitted size when the rectangle moved. It
 * runs on every resize and on each controller change; that change signal also drives the fade from
 * the playing state. The frame view ignores the mouse, so taps within the video reach this widget.
 */
#include "features/editor/presentation/widgets/video_editor_preview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "features/editor/presentation/widgets/video_editor_tokens.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/media/video_frame_view.h"
#include "infrastructure/shared/views/motion.h"
#include "platform/media/video_controller.h"

namespace {
// The play symbol: a white arrow (48) in a round translucent black disc; touches pass through.
class PlaySymbol : public QWidget {
public:
    PlaySymbol(AnimationController* fade, QWidget* parent) : QWidget(parent), m_fade(fade) {
        // The symbol lets clicks through, so a tap on it still reaches the preview's press
        // handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(76, 76);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Shares the preview's fade controller; at opacity 0 nothing is drawn.
        const double opacity = m_fade->value();
        if (opacity <= 0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(VideoEditorTokens::playDisc));
        painter.drawEllipse(rect());
        QFont font(QStringLiteral("Material Icons"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(MaterialIcons::playArrow)));
    }

private:
    AnimationController* m_fade;
};
}  // namespace

VideoEditorPreview::VideoEditorPreview(VideoController* controller, std::function<void(QSizeF)> onLayout,
                                       std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_onLayout(std::move(onLayout)),
      m_onTap(std::move(onTap)),
      m_frame(new VideoFrameView(controller, this)),
      m_fade(new AnimationController(VideoEditorTokens::kPlayFadeMs, this)) {
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole rect black each time, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_glyph = new PlaySymbol(m_fade, this);
    // The fade starts at its end state without animating: hidden if the video already plays, shown
    // otherwise.
    m_lastPlaying = controller && controller->isPlaying();
    m_fade->setProgress(m_lastPlaying ? 0 : 1);
    connect(m_fade, &AnimationController::changed, m_glyph, qOverload<>(&QWidget::update));
    if (controller) {
        connect(controller, &VideoController::changed, this, &VideoEditorPreview::followPlayer);
    }
}

QSizeF VideoEditorPreview::fittedSize(QSizeF space, double aspectRatio) {
    // Returns the space itself, clamped at zero, when the ratio is zero, negative or NaN (the
    // negated test catches NaN) or the space is empty. Example: 800 x 400 with 16/9 is wider (2 >
    // 1.78), so 711.1 x 400.
    if (!(aspectRatio > 0) || space.height() <= 0 || space.width() <= 0) {
        return QSizeF(std::max(0.0, space.width()), std::max(0.0, space.height()));
    }
    if (space.width() / space.height() > aspectRatio) {
        return QSizeF(aspectRatio * space.height(), space.height());
    }
    return QSizeF(space.width(), space.width() / aspectRatio);
}

double VideoEditorPreview::playSymbolOpacity() const {
    return m_fade->value();
}

void VideoEditorPreview::setOverlayLayer(QWidget* layer) {
    if (m_overlay) {
        // The previous layer is scheduled for deletion rather than kept as a child.
        m_overlay->deleteLater();
    }
    m_overlay = layer;
    if (layer) {
        layer->setParent(this);
        layer->show();
        // Raised so the play symbol stays above the new layer.
        m_glyph->raise();
    }
    relayout();
}

void VideoEditorPreview::followPlayer() {
    const bool playing = m_controller && m_controller->isPlaying();
    // Only a change of the playing state starts a fade, so repeated change signals during playback
    // do not restart it.
    if (playing != m_lastPlaying) {
        m_lastPlaying = playing;
        if (playing) {
            m_fade->reverse();
        } else {
            m_fade->forward();
        }
    }
    // The picture's shape is known once its first frame is there.
    relayout();
}

void VideoEditorPreview::relayout() {
    // Without a controller the picture is laid out as 16:9.
    const double ratio = m_controller ? m_controller->aspectRatio() : 16.0 / 9;
    const QSizeF fitted = fittedSize(QSizeF(size()), ratio);
    const QSize whole(int(std::round(fitted.width())), int(std::round(fitted.height())));
    // The fitted size is rounded to whole pixels and centred, leaving black bars on the long side.
    const QRect rectNow(QPoint((width() - whole.width()) / 2, (height() - whole.height()) / 2), whole);
    const bool moved = rectNow != m_videoRect;
    m_videoRect = rectNow;
    m_frame->setGeometry(m_videoRect);
    if (m_overlay) {
        m_overlay->setGeometry(m_videoRect);
    }
    m_glyph->move(m_videoRect.center() - QPoint(m_glyph->width() / 2, m_glyph->height() / 2));
    // Reported only when the rectangle actually moved, so frequent controller changes do not
    // report the same size again.
    if (moved && m_onLayout) {
        m_onLayout(fitted);
    }
}

void VideoEditorPreview::resizeEvent(QResizeEvent*) {
    relayout();
}

void VideoEditorPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void VideoEditorPreview::mousePressEvent(QMouseEvent* event) {
    // Only presses inside the video rectangle count; presses on the black bars go to QWidget.
    if (event->button() == Qt::LeftButton && m_videoRect.contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VideoEditorPreview::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}
