#pragma once

#include <QString>
#include <QStringList>

// Whether a file is video or audio, judged by the end of its path in lower case. A path can
// be neither (and is then opened by no editor or tool).
class MediaKind {
public:
    static bool isVideoPath(const QString& path);
    static bool isAudioPath(const QString& path);

    // ".mp4", ".avi", ".mov", ".flv", ".3gp", ".webm", ".mkv"
    static const QStringList& videoExtensions();
    // ".mp3", ".wav", ".m4a", ".aac", ".ogg", ".flac"
    static const QStringList& audioExtensions();
};
