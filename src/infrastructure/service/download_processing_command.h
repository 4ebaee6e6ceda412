#pragma once

#include <QString>
#include <QStringList>

// What the post-processing of a download does for its format label.
struct DownloadProcessingCommand {
    enum class Kind { mp3, copy, rescale };

    Kind kind = Kind::copy;
    // Copy case with a local input: the file is renamed into place, FFmpeg does not run.
    bool renameOnly = false;
    // The FFmpeg arguments (empty when `renameOnly`).
    QStringList arguments;
};

// The options that keep FFmpeg to network protocols when it reads a URL.
QStringList ffmpegUrlInputOptions();

// Chooses the case by the format label (case-sensitive): "MP3" re-encodes the audio with
// libmp3lame (320k when the label holds "320", else 128k); a label without a lower-case "p",
// or with "Original", copies the streams; any other label rescales to the height it names
// (720 when it names none) with libx264 at CRF 23. `inputIsUrl` marks an http(s) input,
// which FFmpeg reads itself and may read only over network protocols.
DownloadProcessingCommand buildDownloadProcessingCommand(const QString& format, const QString& input,
                                                         bool inputIsUrl, const QString& savePath);
