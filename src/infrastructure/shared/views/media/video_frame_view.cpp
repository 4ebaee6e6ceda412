#include "infrastructure/shared/views/media/video_frame_view.h"

#include <QPainter>
#include <QTransform>

VideoFrameView::VideoFrameView(VideoController* controller, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setController(controller);
}

void VideoFrameView::setController(VideoController* controller) {
    if (m_controller == controller) {
        return;
    }
    disconnect(m_frameConnection);
    m_controller = controller;
    if (controller) {
        m_frameConnection =
            connect(controller, &VideoController::frameChanged, this, qOverload<>(&QWidget::update));
    }
    update();
}

QRect VideoFrameView::pictureRect() const {
    if (!m_controller) {
        return {};
    }
    const double ratio = m_controller->aspectRatio();
    if (ratio <= 0 || width() <= 0 || height() <= 0) {
        return {};
    }
    QSize size(width(), qRound(width() / ratio));
    if (size.height() > height()) {
        size = QSize(qRound(height() * ratio), height());
    }
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void VideoFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_controller) {
        return;
    }
    QVideoFrame frame = m_controller->currentFrame();
    if (!frame.isValid()) {
        return;
    }
    QImage image = frame.toImage();
    if (image.isNull()) {
        return;
    }
    // The picture is drawn upright, as ffmpeg writes it: mirrored first where the display
    // matrix says so, then turned. A frame that carries its own turn has been turned by Qt
    // while converting; one handed over in its stored shape is turned here.
    const int rotation = m_controller->displayRotation();
    if (frame.rotationAngle() == QVideoFrame::Rotation0 && !frame.mirrored()) {
        if (m_controller->displayMirrored()) {
            image = image.mirrored(true, false);
        }
        if (rotation == 90 || rotation == 180 || rotation == 270) {
            image = image.transformed(QTransform().rotate(rotation));
        }
    } else if ((rotation == 90 || rotation == 270) && image.size() == frame.size() &&
               image.width() != image.height()) {
        image = image.transformed(QTransform().rotate(rotation));
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), image);
}
