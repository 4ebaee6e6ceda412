/*
 * Tracks one export through flags: begin claims it, adopt attaches the started FFmpeg session,
 * requestStop asks for cancellation, and end resets everything. A stop that comes before any
 * session exists is remembered, and adopt carries it out.
 */
#include "features/editor/domain/editor_export_state.h"

#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/logging/logger.h"

bool EditorExportState::begin() {
    if (isExporting) {
        return false;
    }
    isExporting = true;
    isCancelling = false;
    leaveAfterCancel = false;
    cancelBeforeSession = false;
    return true;
}

void EditorExportState::adopt(std::shared_ptr<FFmpegSession> started, FFmpegRunner* runner) {
    session = std::move(started);
    // isCancelling also triggers the cancel, so a stop requested while the session was starting
    // still reaches it.
    if (cancelBeforeSession || isCancelling) {
        cancelBeforeSession = false;
        if (runner && session) {
            runner->cancel(session->id());
        }
    }
}

bool EditorExportState::requestStop(bool leave, FFmpegRunner* runner, const QString& logPrefix) {
    // Returns false when idle or already cancelling, so repeated stops change nothing.
    if (!isExporting || isCancelling) {
        return false;
    }
    isCancelling = true;
    leaveAfterCancel = leave;
    cancelBeforeSession = !session;
    if (session && runner) {
        try {
            runner->cancel(session->id());
        } catch (const std::exception& error) {
            Logger::debug(logPrefix + describeException(error));
        }
    }
    return true;
}

void EditorExportState::end() {
    session.reset();
    cancelBeforeSession = false;
    isExporting = false;
    isCancelling = false;
    leaveAfterCancel = false;
}
