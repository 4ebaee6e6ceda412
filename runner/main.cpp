#include <QApplication>
#include <QTimer>

#include "app_engine.h"
#include "klipvane_application.h"
#include "main_host_window.h"
#include "platform/core/quit_signals.h"
#include "platform/core/single_instance.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"

namespace {
// A later launch: the running instance brings its window forward, this one ends.
QCoro::Task<> handOverToPrimary(SingleInstance* instance) {
    const bool answered = co_await instance->activatePrimary();
    if (!answered) {
        Logger::error(QStringLiteral("⚠️ [App] Klipvane is already running but did not answer"));
    }
    QCoreApplication::exit(answered ? 0 : 1);
}
}  // namespace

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

    // Two instances on one home would share the history database and the preferences.
    SingleInstance instance;
    if (!instance.tryBecomePrimary()) {
        QTimer::singleShot(0, &instance,
                           [&instance] { spawn(handOverToPrimary(&instance), QStringLiteral("App")); });
        return QApplication::exec();
    }
    // A kill, Ctrl+C or the session's end quits through the normal path, which stops the
    // running downloads and marks them failed.
    QuitSignals::install();

    AppEngine engine;
    MainHostWindow window(&engine);
    window.show();
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    return QApplication::exec();
}
