#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/media/video_controller.h"

class FFmpegRunner;
class FFmpegSession;
class HapticFeedback;
class ImagePickerPlatform;
class ReviewService;

// What the video editor page works with, handed to it by whoever builds it; tests hand in
// fakes. The page itself never reaches for a process-wide service.
struct VideoEditorServices {
    // Runs the export; process-wide, so an export outlives the page that started it.
    FFmpegRunner* ffmpeg = nullptr;
    // Starts one FFmpeg run and answers with its handle. Absent: ffmpeg->start() at once.
    std::function<QCoro::Task<std::shared_ptr<FFmpegSession>>(QStringList arguments)> startSession;
    VideoControllerFactory createVideoController;
    ReviewService* review = nullptr;
    // The trim card's clicks and impacts.
    HapticFeedback* haptics = nullptr;
    // The application documents folder, where edits are written.
    std::function<QString()> documentsFolder;
    // Milliseconds since the epoch, for the output's name.
    std::function<qint64()> currentTimeMs;
    // Picks the watermark image from the gallery or the camera.
    ImagePickerPlatform* imagePicker = nullptr;
    // The app's private temporary folder: working copies of watermark images and the overlay
    // image of a running export. Absent: the overlay goes to the documents folder.
    std::function<QString()> temporaryFolder;

    // The real services unless a test installed others. Read where the app builds its views.
    static VideoEditorServices current();
    static void setCurrent(std::optional<VideoEditorServices> services);
};
