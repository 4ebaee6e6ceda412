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
// One line on standard error, then this launch ends without having touched anything.
int refuse(const QString& line) {
    Logger::debug(QStringLiteral("⚠️ [App] ") + line +
                  QStringLiteral("; this launch ends and changes nothing"));
    return 1;
}

QString holderText(const SingleInstance& instance) {
    const qint64 pid = instance.holderPid();
    return QStringLiteral("Klipvane is already running on the data folder ") + instance.dataFolder() +
           (pid > 0 ? QStringLiteral(" (process ") + QString::number(pid) + QLatin1Char(')') : QString());
}

// A later launch: the running instance brings its window forward, this one ends.
QCoro::Task<> handOverToPrimary(SingleInstance* instance) {
    const SingleInstance::Handover handover = co_await instance->activatePrimary();
    int code = 0;
    if (handover == SingleInstance::Handover::otherSession) {
        code = refuse(holderText(*instance) + QStringLiteral(" in another session"));
    } else if (handover == SingleInstance::Handover::noAnswer) {
        code = refuse(holderText(*instance) + QStringLiteral(" but does not answer"));
    }
    QCoreApplication::exit(code);
}
}  // namespace

int main(int argc, char* argv[]) {
    // Two instances on one data folder would share the history database and each other's
    // download files: the lock is taken before anything reads or writes there, before the
    // application object too, so a launch that ends here never opens the display.
    SingleInstance instance;
    if (!instance.takeLock()) {
        if (!instance.lockError().isEmpty()) {
            return refuse(instance.dataFolder().isEmpty()
                              ? instance.lockError()
                              : QStringLiteral("Cannot lock the data folder ") + instance.dataFolder() +
                                    QStringLiteral(": ") + instance.lockError());
        }
        // The hand-over needs only the socket.
        QCoreApplication handover(argc, argv);
        QTimer::singleShot(0, &instance,
                           [&instance] { spawn(handOverToPrimary(&instance), QStringLiteral("App")); });
        return QCoreApplication::exec();
    }

    // Qt Multimedia's GStreamer backend is the one the app is built and tested with.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    }
    KlipvaneApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Klipvane"));
    QApplication::setOrganizationName(QStringLiteral("Klipvane"));
    // Closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(true);
    instance.listen();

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
    const int code = QApplication::exec();
    instance.stopListening();
    return code;
}
