/*
 * Builds the audio editor's real service set from the process-wide FFmpeg runner and review
 * service, a Qt preview-player factory and the silent haptics.
 */
#include "features/editor/data/audio_editor_services.h"

#include "infrastructure/service/review_service.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/haptics/haptic_feedback.h"
#include "platform/media/qt_audio_preview_player.h"

AudioEditorServices AudioEditorServices::real() {
    AudioEditorServices services;
    services.ffmpeg = &FFmpegRunner::instance();
    services.createPlayer = QtAudioPreviewPlayer::factory();
    services.haptics = &HapticFeedback::silent();
    services.review = &ReviewService::instance();
    return services;
}
