#pragma once

#include <QCoroTask>

// The download engine at the two ends of the application's life.
namespace DownloadLifecycle {
// Start-up: downloads an earlier run left behind (killed, crashed) become failed and their
// temporary and partial files go, and so do the staged outputs and work files of exports that
// died. Never throws: a store that cannot be read is logged.
QCoro::Task<> recoverInterrupted();
// At quit (a signal, the session's end, the last window closed): running downloads stop,
// FFmpeg included, their files go and their records are marked failed before the process
// ends. Installed once.
void installQuitHandling();
// What installQuitHandling() runs at quit.
void stopRunningDownloads();
}  // namespace DownloadLifecycle
