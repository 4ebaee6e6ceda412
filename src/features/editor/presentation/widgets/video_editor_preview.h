#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>

class AnimationController;
class VideoController;
class VideoFrameView;

// The editor's preview: the video fitted into the space it is given (painted frames, no
// native window), a tap area over it that plays and pauses, and the play symbol that fades
// out while the video plays. Reports the fitted size at every layout.
class VideoEditorPreview : public QWidget {
    Q_OBJECT
public:
    VideoEditorPreview(VideoController* controller, std::function<void(QSizeF)> onLayout,
                       std::function<void()> onTap, QWidget* parent = nullptr);

    // The video rectangle for the space W x H and the aspect ratio A: (A*H) x H when the space
    // is wider than the video, else W x (W/A).
    static QSizeF fittedSize(QSizeF space, double aspectRatio);

    QRect videoRect() const { return m_videoRect; }
    // The play symbol's opacity now (animated towards 0 while playing, 1 otherwise).
    double playSymbolOpacity() const;
    VideoFrameView* frameView() const { return m_frame; }
    // A layer over the video of the same size (the watermark); owned, nullptr removes it.
    void setOverlayLayer(QWidget* layer);
    QWidget* overlayLayer() const { return m_overlay; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayout();
    void followPlayer();

    QPointer<VideoController> m_controller;
    std::function<void(QSizeF)> m_onLayout;
    std::function<void()> m_onTap;
    VideoFrameView* m_frame;
    QWidget* m_glyph;
    QPointer<QWidget> m_overlay;
    AnimationController* m_fade;
    QRect m_videoRect;
    bool m_lastPlaying = false;
};
