#pragma once

#include <functional>

// Turns SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, the end of the session or terminal) into
// a call on the event loop, so the application quits through its normal path (running work
// stopped, records written) instead of dying mid-write. A second signal while the first is
// handled ends the process the default way.
class QuitSignals {
public:
    // `onSignal` gets the signal number on the UI thread; empty: QCoreApplication::quit().
    static void install(std::function<void(int)> onSignal = {});
    // Gives the signals their default action back.
    static void uninstall();
};
