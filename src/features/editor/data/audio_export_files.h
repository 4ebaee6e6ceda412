#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

class FFmpegRunner;

// The file steps around an audio export. The user's file is never deleted or overwritten
// before its replacement is complete: the work file is checked, copied to a temporary name
// beside the final path and renamed over it (one atomic step), and only then removed.
namespace AudioExportFiles {

// Copies a file; false when it could not. Tests hand in a failing one.
using CopyFile = std::function<bool(const QString& from, const QString& to)>;

// The work file must exist, hold bytes and have an audio stream that ffprobe can read;
// otherwise AppException "FFmpeg export failed" (ffmpeg's exit code alone proves nothing).
QCoro::Task<> verifyWorkFile(FFmpegRunner& runner, QString workPath);

// Puts the work file in place of `finalPath` (replacing a file there) and deletes the work
// file. A failed copy or rename throws AppException and leaves `finalPath` as it was.
QCoro::Task<> replaceWithWorkFile(QString workPath, QString finalPath, CopyFile copy = {});

// Deletes the file at a non-empty path when it exists; a failure to delete throws.
QCoro::Task<> deleteFileIfExists(QString path);

// The byte length of a file; throws AppException when it cannot be read.
QCoro::Task<qint64> fileSize(QString path);

}  // namespace AudioExportFiles
