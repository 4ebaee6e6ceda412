// Defined with the composition root: the editor only declares what it is handed, and the
// process-wide services are looked up here, where the app wires its views.
#include "features/editor/presentation/pages/video_editor_services.h"

#include <QDateTime>

#include "infrastructure/service/review_service.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/haptics/haptic_feedback.h"
#include "platform/image_picker/image_picker.h"
#include "platform/media/qt_video_controller.h"
#include "platform/paths/app_paths.h"

namespace {
std::optional<VideoEditorServices>& installed() {
    static std::optional<VideoEditorServices> services;
    return services;
}
}  // namespace

VideoEditorServices VideoEditorServices::current() {
    if (installed()) {
        return *installed();
    }
    VideoEditorServices services;
    services.ffmpeg = &FFmpegRunner::instance();
    services.createVideoController = QtVideoController::factory();
    services.review = &ReviewService::instance();
    services.haptics = &HapticFeedback::silent();
    services.documentsFolder = [] { return AppPaths::documentsDir(); };
    services.currentTimeMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    services.imagePicker = &ImagePickerPlatform::instance();
    services.temporaryFolder = [] { return AppPaths::temporaryDir(); };
    return services;
}

void VideoEditorServices::setCurrent(std::optional<VideoEditorServices> services) {
    installed() = std::move(services);
}
