#pragma once

#include <QString>
#include <optional>

// Parts of an input that ffmpeg could not read. When segments of an HLS playlist answer 404,
// ffmpeg 5.1 skips them, exits 0 and writes an output that still spans the whole timeline:
// only its log tells. Only ffmpeg's own diagnostics count, the lines its HLS demuxer and
// network protocols begin with "[hls @ 0x...]", "[http @ 0x...]"; metadata that ffmpeg echoes
// (a title, say) is indented and never matches.
//
// A gap counts only in what was copied. Of a master playlist ffmpeg opens every variant and
// rendition to probe it, then reads only the playlists whose streams it mapped and says so of
// the others ("No longer receiving playlist 2 (...)"); a playlist that could not be loaded at
// all ("parse_playlist error ... [url]") holds no stream to map. A failure is tied to its
// playlist by the demuxer's own line after it ("Failed to open segment 3 of playlist 2"); the
// protocol's lines ("HTTP error 404 Not Found") belong to the link last opened ("Opening
// '...' for reading"), and so to the playlist the demuxer then names for that link.
class FFmpegInputGaps {
public:
    // The first line of `logs` that reports a segment, playlist or read that failed in what
    // the run copied; nothing when that was read whole. A failure not tied to a playlist
    // ffmpeg left out counts.
    static std::optional<QString> firstIn(const QString& logs);
};
