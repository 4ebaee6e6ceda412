#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

#include "platform/ffmpeg/media_probe.h"

// Reads the format and streams of a media input with the FFmpeg libraries inside this process,
// giving what ffprobe's "-show_format -show_streams" gives, without the 0.2 s a process start
// costs. The libraries are loaded on first use, not linked: they map some 25 MB and take
// over 0.1 s to load, which every start of the application would otherwise pay.
// Blocking: call it on a worker thread.
class MediaProbeReader {
public:
    enum class Status {
        Read,
        Failed,       // the input cannot be read; `error` says why
        Unavailable,  // the FFmpeg libraries could not be loaded
    };
    struct Outcome {
        Status status = Status::Failed;
        MediaProbe probe{};
        QString error{};
    };

    // `location` is an absolute local path or a URL; only the protocols named in
    // `protocolWhitelist` (e.g. "file" or "http,https,tls,tcp,crypto") may be opened, also by
    // playlists and nested inputs. Reading gives up once `abort` is set or `timeout` has passed.
    static Outcome read(const QString& location, const QString& protocolWhitelist,
                        std::shared_ptr<const std::atomic<bool>> abort, std::chrono::milliseconds timeout);

    // Loads the libraries if needed (blocking); false when they are missing or older than the
    // headers this file is built with.
    static bool isAvailable();

    // The versions of libavformat, libavcodec and libavutil (AV_VERSION_INT numbers).
    struct LibraryVersions {
        unsigned format = 0;
        unsigned codec = 0;
        unsigned util = 0;
    };
    // Whether libraries of `runtime` may be used through structures laid out by headers of
    // `headers`: each of the same major version and at least as new. An older minor version
    // can lack fields the headers place (AVCodecParameters grows at its end), and reading
    // them would read past what the library allocated.
    static bool isCompatible(LibraryVersions runtime, LibraryVersions headers);
    // The versions of the headers this file is built with.
    static LibraryVersions headerVersions();
};
