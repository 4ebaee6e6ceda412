#pragma once

#include <QString>
#include <functional>

#include "features/editor/data/audio_export_files.h"
#include "platform/media/audio_preview_player.h"

class FFmpegRunner;
class HapticFeedback;
class ReviewService;

// What the audio editor uses of the outside world, handed to it when it is made (the home
// screen takes the set wired at start-up; tests hand in fakes).
struct AudioEditorServices {
    FFmpegRunner* ffmpeg = nullptr;
    AudioPreviewPlayerFactory createPlayer;
    HapticFeedback* haptics = nullptr;
    ReviewService* review = nullptr;

    // The real ones of this machine.
    static AudioEditorServices real();
};
