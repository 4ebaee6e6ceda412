#pragma once

#include <QMainWindow>

class AppEngine;
class DesktopCameraBridge;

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
    // Opens the camera channel "vanekit/desktop_camera" on the engine's messenger and hands
    // its calls to the desktop camera bridge, which this window owns.
    void openCameraChannel(AppEngine* engine);

    bool m_shownOnce = false;
    DesktopCameraBridge* m_cameraBridge = nullptr;
};
