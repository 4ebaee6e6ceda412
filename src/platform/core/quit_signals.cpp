/*
 * Routes SIGTERM, SIGINT and SIGHUP to the event loop through a socket pair. The handler only
 * writes the signal number as one byte into one end. A QSocketNotifier on the other end reads it
 * on the application's thread, restores the default actions and calls the installed callback or
 * QCoreApplication::quit(). The pair and notifier are created once; a later install() only
 * replaces the callback and the handlers.
 */
#include "platform/core/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

#include "platform/logging/logger.h"

namespace {
// restoreDefaults() and install() both walk this list, so a signal added here gets both
// treatments.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_fds[2] = {-1, -1};
QSocketNotifier* g_notifier = nullptr;
std::function<void(int)> g_onSignal;

void restoreDefaults() {
    for (const int number : kSignals) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
}

// Async-signal-safe: one byte into the pipe, the rest happens on the event loop.
void onSignal(int number) {
    // write() may change errno, and the interrupted code must find its own value afterwards.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // This end was made non-blocking, so a full buffer drops the byte rather than stalling inside
    // the handler.
    [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

void deliver() {
    char byte = 0;
    if (::read(g_fds[1], &byte, 1) != 1) {
        return;
    }
    // A second signal while this one is handled kills the way it always did.
    restoreDefaults();
    // The byte is read back as unsigned so that a number above 127 does not turn negative.
    const int number = static_cast<unsigned char>(byte);
    Logger::debug(QStringLiteral("🛑 [App] Quit on signal ") + QString::number(number));
    if (g_onSignal) {
        g_onSignal(number);
    } else {
        QCoreApplication::quit();
    }
}
}  // namespace

void QuitSignals::install(std::function<void(int)> onSignalCallback) {
    g_onSignal = std::move(onSignalCallback);
    if (!g_notifier) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
            Logger::error(QStringLiteral("⚠️ [App] Quit signals not handled: no socket pair"));
            return;
        }
        ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
        g_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] { deliver(); });
    }
    for (const int number : kSignals) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

void QuitSignals::uninstall() {
    restoreDefaults();
    g_onSignal = nullptr;
}
