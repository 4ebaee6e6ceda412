#pragma once

#include <QMainWindow>

class AppEngine;

// The host's one window: App's root widget fills it. Its set-up gives it the light page
// background, a fixed frame of half the screen's width and its full height (no resizing, no
// maximising, no full screen), registers the platform plug-ins, opens the camera channel and
// starts App last.
class MainHostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainHostWindow(AppEngine* engine, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUp(AppEngine* engine);
    void applyFixedFrame();
    // Opens the camera channel "vanekit/desktop_camera" on the engine's messenger. The desktop
    // camera bridge, which this window will own, takes its calls once it exists.
    void openCameraChannel(AppEngine* engine);

    bool m_shownOnce = false;
};
