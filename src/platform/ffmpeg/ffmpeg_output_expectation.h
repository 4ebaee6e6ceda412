#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "platform/ffmpeg/ffmpeg_staged_output.h"

class FFmpegRunner;

// What an edit of a local file must produce, for FFmpegStagedOutput's check.
struct FFmpegEditShape {
    bool video = false;     // the output is a video (else audio)
    bool keepAudio = true;  // a video keeps the input's audio, when it has any
    // The kept range of a trim; absent: the whole input.
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;
    // The input's length as the caller knows it (a player's), used when the input cannot be
    // read; 0 when not known.
    qint64 knownDurationMs = 0;
};

// Reads the input (meant to run while FFmpeg works) and answers what its output must hold:
// a video stream for a video; the audio stream a video keeps or an audio output is; and the
// length of the kept range (cut at the input's end) or of the whole input. An input that
// cannot be read leaves the streams to the shape and the length to what the caller knows.
QCoro::Task<FFmpegOutputExpectation> expectEditOutput(FFmpegRunner& runner, QString input,
                                                      FFmpegEditShape shape);
// Reads an edit's input; nothing when it cannot be read (the edit then goes by its shape).
QCoro::Task<std::optional<MediaProbe>> probeEditInput(FFmpegRunner& runner, QString input);
// The same from an input already read (nothing: it could not be read), for a caller that
// builds its command from the same reading.
FFmpegOutputExpectation expectEditOutput(const std::optional<MediaProbe>& source,
                                         const FFmpegEditShape& shape);
