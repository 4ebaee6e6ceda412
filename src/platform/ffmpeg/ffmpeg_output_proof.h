#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "platform/ffmpeg/ffmpeg_staged_output.h"

class FFmpegRunner;

// The check of a finished media file that FFmpegStagedOutput makes before a commit: it exists
// and is not empty, it can be read, it holds the streams and (within the tolerance) the length
// the expectation asks for, each stream's own length too, and no hole where one is looked for. Also for a
// file found in place whose writing nobody saw end.
class FFmpegOutputProof {
public:
    struct Verdict {
        bool proven = false;
        // What was wrong (Empty, Unreadable, WrongStreams, WrongLength, or InputGap for a hole
        // in a copy) and the plain reason.
        FFmpegOutputResult::Fault fault = FFmpegOutputResult::Fault::None;
        QString reason;
        std::optional<MediaProbe> probe;  // of the file, when it could be read
    };

    static QCoro::Task<Verdict> check(FFmpegRunner& runner, QString path,
                                      FFmpegOutputExpectation expectation);
};
