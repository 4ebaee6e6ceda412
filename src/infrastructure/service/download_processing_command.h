#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

// One input of the processing step: a local file or an http(s) link (an HLS media playlist),
// and the streams the output takes from it.
struct DownloadInput {
    QString location;
    bool isUrl = false;
    // Stream specifiers of this input for -map ("v:0?", "a:0"); none: ffmpeg's own choice,
    // which is what an only input gets.
    QStringList streams;
    // Options given just before this input's -i (how its playlist is read).
    QStringList options;

    bool operator==(const DownloadInput&) const = default;
};

// What the post-processing of a download does for its format label.
struct DownloadProcessingCommand {
    enum class Kind { mp3, copy, rescale };

    Kind kind = Kind::copy;
    // The FFmpeg arguments. (A copy of a local input needs none: the engine renames the file
    // into place.)
    QStringList arguments;
};

// How long FFmpeg waits for a byte of a network input before that read fails (its
// -rw_timeout): a server that goes silent fails the attempt instead of holding it for ever.
// Tests shorten it.
class DownloadReadTimeout {
public:
    static constexpr std::chrono::milliseconds kDefault{15000};
    static std::chrono::milliseconds value();
    static void set(std::chrono::milliseconds timeout);
};

// The options that keep FFmpeg to network protocols when it reads a URL, and bound how long
// one of its reads may wait (set before each URL input).
QStringList ffmpegUrlInputOptions();

// The case a format label (case-sensitive) asks for: "MP3" re-encodes the audio, a label
// without a lower-case "p", or with "Original", copies the streams, any other rescales.
DownloadProcessingCommand::Kind downloadProcessingKind(const QString& format);

// Chooses the case by the format label: "MP3" re-encodes the audio with libmp3lame (320k when
// the label holds "320", else 128k); a copy copies the streams; a rescale scales to the
// height the label names (720 when it names none) with libx264 at CRF 23. A URL input is read
// over network protocols only. Each input's streams are mapped in order.
DownloadProcessingCommand buildDownloadProcessingCommand(const QString& format,
                                                         const QList<DownloadInput>& inputs,
                                                         const QString& savePath);
