#pragma once

#include <QString>
#include <optional>

// Where the media of a file that states its own size in its header really ends. FLAC (the
// sample count of its STREAMINFO), WAV (the size of its data chunk) and MP3 with a Xing, Info
// or VBRI header (the byte count of its frames) say how much they hold; a file cut off behind
// its header still opens, FFmpeg reports the stated length of a FLAC or an MP3, so the end is
// read from the file itself. Plain MP3, ADTS and MPEG-TS state nothing and are not judged here.
namespace MediaStatedLength {
// Where a file's data runs out (`endMs`) before the length its header states (`statedMs`).
struct Shortfall {
    qint64 statedMs = 0;
    qint64 endMs = 0;
};

// The shortfall of the file at `path` (FFmpeg's format name `formatName`, the length FFmpeg
// reports `durationMs`), when it holds less than its header states; nothing when it holds all
// of it, states nothing, cannot be read or is of another format. FFmpeg reports a FLAC's and an
// MP3's stated length, but a WAV's cut to the bytes there. Blocking: it reads the file's head
// and, for FLAC, up to a few MiB of its tail.
std::optional<Shortfall> shortfall(const QString& path, const QString& formatName, qint64 durationMs);

// The length of a file whose header leaves it out (a FLAC written as a stream: no sample count),
// up to where its last frame ends; 0 when it states one, cannot be read or is of another format.
qint64 unstatedLengthMs(const QString& path, const QString& formatName);
}  // namespace MediaStatedLength
