#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/media/video_controller.h"

class VideoFrameView;
class QWidget;

// A card's video across the whole window, on black, with a central play/pause control and a
// close button. It borrows the card's controller: it plays and pauses it and follows its
// playing state, but never opens, seeks or releases it. While playing, the controls hide
// 2 seconds after they were last shown; a click shows them again.
class FullscreenVideoPage : public QWidget {
    Q_OBJECT
public:
    explicit FullscreenVideoPage(VideoController* controller, QWidget* parent = nullptr);
    ~FullscreenVideoPage() override;

    // Pushes the page as a full-window route over the window of `context`.
    static void open(QWidget* context, VideoController* controller);

    static constexpr int kAutoHideMs = 2000;

    bool controlsShown() const { return m_showControls; }
    bool isPlayingShown() const { return m_isPlaying; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void videoListener();
    void scheduleControlsAutoHide();
    void cancelHideTimer();
    void toggleControls();
    void togglePlay();
    void refresh();

    QPointer<VideoController> m_controller;
    bool m_isPlaying = false;
    bool m_showControls = true;
    quint64 m_hideTimer = 0;  // generation of the pending auto-hide; 0: none
    quint64 m_hideGeneration = 0;
    VideoFrameView* m_view = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_centerButton = nullptr;
    QWidget* m_closeButton = nullptr;
    class IconView* m_centerIcon = nullptr;
};
