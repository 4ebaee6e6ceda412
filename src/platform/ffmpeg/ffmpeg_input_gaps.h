#pragma once

#include <QString>
#include <optional>

// Parts of an input that ffmpeg could not read. When segments of an HLS playlist answer 404,
// ffmpeg 5.1 skips them, exits 0 and writes an output that still spans the whole timeline:
// only its log tells. Only ffmpeg's own diagnostics count, the lines its HLS demuxer and
// network protocols begin with "[hls @ 0x...]", "[http @ 0x...]"; metadata that ffmpeg echoes
// (a title, say) is indented and never matches.
//
// Every failure counts: ffmpeg is given exactly the media playlists whose streams it copies
// (a master playlist is chosen from before it runs), so whatever it could not read is missing
// from the output.
class FFmpegInputGaps {
public:
    // The first line of `logs` that reports a segment, playlist or read that failed; nothing
    // when the inputs were read whole.
    static std::optional<QString> firstIn(const QString& logs);
};
