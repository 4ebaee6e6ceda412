#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/media/video_controller.h"

// Paints a video controller's current frame upright (a phone's sideways-stored clip turned as
// its display matrix says), scaled to fit and centred on black (letterboxed).
// A widget of our own instead of QVideoWidget, so overlays can lie above it.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(VideoController* controller = nullptr, QWidget* parent = nullptr);

    void setController(VideoController* controller);
    VideoController* controller() const { return m_controller; }
    // Where the picture is drawn in this widget (empty without a frame).
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<VideoController> m_controller;
    QMetaObject::Connection m_frameConnection;
};
