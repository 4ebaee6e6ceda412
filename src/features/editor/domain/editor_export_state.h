#pragma once

#include <QString>
#include <memory>

class FFmpegRunner;
class FFmpegSession;

// The state of an editor's export run, the same for the video and the audio editor: a run is
// active, a stop was confirmed (and whether to leave once the run has ended), the stop dialog
// is up, a stop came before the FFmpeg session existed, and the session itself.
struct EditorExportState {
    bool isExporting = false;
    bool isCancelling = false;
    bool isStopDialogOpen = false;
    bool leaveAfterCancel = false;
    bool cancelBeforeSession = false;
    std::shared_ptr<FFmpegSession> session;

    // A new run; false, changing nothing, while one is active.
    bool begin();
    // The run's session exists: it is kept, and cancelled at once when a stop came first.
    void adopt(std::shared_ptr<FFmpegSession> started, FFmpegRunner* runner);
    // A confirmed stop; false when no run is active or a stop is already under way. A running
    // session is cancelled (a failure to cancel is only logged, with `logPrefix`).
    bool requestStop(bool leave, FFmpegRunner* runner, const QString& logPrefix);
    // The run has ended: its session and flags are cleared (the dialog flag is the dialog's).
    void end();
};
