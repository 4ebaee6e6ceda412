#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

class FFmpegRunner;

// The file steps of the editors that are not FFmpeg's: the export itself is staged and
// proven by FFmpegStagedOutput.
namespace AudioExportFiles {

// Deletes the file at a non-empty path when it exists; a failure to delete throws.
QCoro::Task<> deleteFileIfExists(QString path);

}  // namespace AudioExportFiles
