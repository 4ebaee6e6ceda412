#pragma once

#include <QMainWindow>
#include <QPointer>

class AppEngine;
class DesktopCameraBridge;

// The host's one window: App's root widget fills it. Its set-up gives it and App's view the
// page background of the theme in effect (following every change of the theme), a fixed
// frame of half the screen's width and its full height (no resizing, no maximising, no full
// screen), registers the platform plug-ins, opens the camera channel and starts App last.
class MainHostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainHostWindow(AppEngine* engine, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUp(AppEngine* engine);
    void applyThemeBackground();
    void applyFixedFrame();
    // Opens the camera channel "vanekit/desktop_camera" on the engine's messenger and hands
    // its calls to the desktop camera bridge, which this window owns.
    void openCameraChannel(AppEngine* engine);

    QPointer<QWidget> m_view;
    bool m_shownOnce = false;
    DesktopCameraBridge* m_cameraBridge = nullptr;
};
