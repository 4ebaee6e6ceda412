#include <QApplication>

#include "app_engine.h"
#include "klipvane_application.h"
#include "main_host_window.h"

int main(int argc, char* argv[]) {
    // Qt Multimedia's GStreamer backend is the one the app is built and tested with.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    }
    KlipvaneApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Klipvane"));
    QApplication::setOrganizationName(QStringLiteral("Klipvane"));
    // Closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(true);

    AppEngine engine;
    MainHostWindow window(&engine);
    window.show();
    return QApplication::exec();
}
