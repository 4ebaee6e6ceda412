#include "main_host_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "app_engine.h"

MainHostWindow::MainHostWindow(AppEngine* engine, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Klipvane"));
    setCentralWidget(engine->rootWidget());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int width = area.width() / 2;
        setGeometry(area.x() + (area.width() - width) / 2, area.y(), width, area.height());
    }
}
