#pragma once

#include <QString>
#include <optional>

// The saved file's name: the cleaned title, "_", the time in milliseconds and the format's
// extension ("Best Quality" gives mp4, "MP3 320kbps" mp3).
QString generateDownloadFileName(const std::optional<QString>& title, const QString& format, qint64 nowMs);

// The title part of a file name: invisible controls (direction overrides, zero-width
// characters) removed, characters that file systems or shells trip over replaced by spaces,
// white space collapsed and trimmed, leading dots dropped (no hidden files), at most 50 UTF-16
// units (never half a surrogate pair). A title with nothing left gives "download".
QString downloadFileBaseName(const std::optional<QString>& title);

// The extension (without the dot) for a format label.
QString downloadFileExtension(const QString& format);
