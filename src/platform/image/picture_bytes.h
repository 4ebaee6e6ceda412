#pragma once

#include <QByteArray>

// What the bytes of a fetched picture say about themselves, before any pixel is decoded.
namespace PictureBytes {
enum class Ending {
    Whole,      // the format's own end marker lies in the bytes
    Cut,        // the format is known and its end is missing: the bytes stop early
    Unchecked,  // a format without such a walk here: the decoder's own error decides
};

// Walks the structure of JPEG (segments and scans to EOI), PNG (chunks to IEND), GIF (blocks
// to its trailer), WebP (the RIFF length) and BMP (the size of its pixels, or the sizes its
// header states). Bytes after the end (some cameras append their own data) do not matter.
// Cheap: it never decodes.
Ending endingOf(const QByteArray& bytes);

// The bytes begin like a picture format of its own (AVIF, HEIF, JPEG XL, JPEG 2000) rather
// than a page or a message: when no reader decodes them, no later fetch will either.
bool looksLikeOtherPictureFormat(const QByteArray& bytes);
}  // namespace PictureBytes
