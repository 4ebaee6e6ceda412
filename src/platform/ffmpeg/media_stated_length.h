#pragma once

#include <QString>

// Where the media of a file that states its own size in its header really ends. FLAC (the
// sample count of its STREAMINFO), WAV (the size of its data chunk) and MP3 with a Xing, Info
// or VBRI header (the byte count of its frames) say how much they hold; FFmpeg reports that
// length even when the file behind the header was cut off, so the end is read from the file
// itself. Plain MP3, ADTS and MPEG-TS state nothing and are not judged here.
namespace MediaStatedLength {
// The time (ms) at which the data of the file at `path` (FFmpeg's format name `formatName`,
// its stated length `durationMs`) runs out, when it holds less than its header states; 0 when it
// holds all of it, states nothing, cannot be read or is of another format. Blocking: it reads
// the file's head and, for FLAC, up to a few MiB of its tail.
qint64 contentEndMs(const QString& path, const QString& formatName, qint64 durationMs);
}  // namespace MediaStatedLength
