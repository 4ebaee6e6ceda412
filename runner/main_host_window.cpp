#include "main_host_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "app_engine.h"
#include "platform/channel/method_channel.h"

MainHostWindow::MainHostWindow(AppEngine* engine, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Klipvane"));
    setCentralWidget(engine->rootWidget());
    // The camera channel: no capture window yet, so every call is answered as not implemented.
    MethodChannel(QStringLiteral("vanekit/desktop_camera"), engine->messenger())
        .setMethodCallHandler([](const MethodCall&, const MethodResult& result) { result.notImplemented(); });
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int width = area.width() / 2;
        setGeometry(area.x() + (area.width() - width) / 2, area.y(), width, area.height());
    }
}
