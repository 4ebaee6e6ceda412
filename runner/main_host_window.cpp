#include "main_host_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app_engine.h"
#include "desktop_camera_bridge.h"
#include "generated_plugin_registrant.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "main_host_window_geometry.h"
#include "platform/camera/qt_camera_capture_backend.h"
#include "platform/channel/method_channel.h"
#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"
#include "platform/paths/app_paths.h"

MainHostWindow::MainHostWindow(AppEngine* engine, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Klipvane"));
    setUp(engine);
}

void MainHostWindow::setUp(AppEngine* engine) {
    m_view = engine->rootWidget();
    setCentralWidget(m_view);

    // The saved theme, resolved against the desktop's appearance, before the window is first
    // shown: its first frame is already the chosen theme's. App's start-up reads it again.
    try {
        ThemeController::instance().restore();
    } catch (...) {
        Logger::error(QStringLiteral("⚠️ [App] Failed to read \"theme_mode\" before the first frame: ") +
                      describeCurrentException());
    }

    // The page background of the theme in effect, on the window and on App's view: shown until
    // App paints, and inherited by every view that fills its background from the palette. It
    // follows each change of the theme, each frame of the blend included.
    applyThemeBackground();
    ActiveTheme::onChanged(this, &MainHostWindow::applyThemeBackground);

    // No maximise (zoom) button and no full screen; the other decorations stay.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) &
                   ~(Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint));

    applyFixedFrame();

    RegisterGeneratedPlugins(engine->registry());
    openCameraChannel(engine);

    // Queued: App's start-up runs once this set-up and the first show are done.
    engine->run();
}

void MainHostWindow::applyThemeBackground() {
    const QColor background = ActiveTheme::instance().theme().surfacesOrLight().background;
    for (QWidget* widget : {static_cast<QWidget*>(this), m_view.data()}) {
        if (!widget) {
            continue;
        }
        QPalette palette = widget->palette();
        if (widget->autoFillBackground() && palette.isBrushSet(QPalette::Active, QPalette::Window) &&
            palette.color(QPalette::Window) == background) {
            continue;  // a blend's frame that did not move this colour
        }
        palette.setColor(QPalette::Window, background);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
}

void MainHostWindow::applyFixedFrame() {
    // Without a screen the window keeps its own size and no limits.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const auto geometry = MainHostWindowGeometry::forVisibleFrame(screen->availableGeometry());
    // The frame includes the title bar the window manager adds; the fixed size (which also
    // makes the window not resizable) is what is left inside it.
    const QMargins decoration = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize inside = geometry.frame.size().shrunkBy(decoration);
    setMinimumSize(inside);
    setMaximumSize(inside);
    resize(inside);
    move(geometry.frame.topLeft());
}

void MainHostWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Now the decoration is known.
        applyFixedFrame();
    }
}

void MainHostWindow::openCameraChannel(AppEngine* engine) {
    DesktopCameraBridge::Services services;
    services.access = std::make_shared<SystemCameraAccess>();
    services.createCaptureSession = [] { return std::make_unique<QtCameraCaptureBackend>(); };
    // Photos go to the app's private temporary folder, never the shared /tmp.
    services.photoFolder = [] { return AppPaths::temporaryDir(); };
    m_cameraBridge = new DesktopCameraBridge(this, std::move(services), this);
    MethodChannel channel(QString::fromLatin1(DesktopCameraBridge::kChannelName), engine->messenger());
    m_cameraBridge->attachTo(channel);
}
