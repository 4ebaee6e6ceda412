/*
 * Classifies a path as video or audio by testing its lower-cased end against two fixed extension
 * lists. Each list is a function-local static, built on its first use and shared by every later
 * call.
 */
#include "infrastructure/shared/media/media_kind.h"

namespace {
bool endsWithAny(const QString& path, const QStringList& endings) {
    // Lower-casing once lets the lower-case lists match any spelling. "Clip.MKV" and "clip.Mp4"
    // both count as video.
    const QString lower = path.toLower();
    for (const QString& ending : endings) {
        if (lower.endsWith(ending)) {
            return true;
        }
    }
    return false;
}
}  // namespace

const QStringList& MediaKind::videoExtensions() {
    static const QStringList list{QStringLiteral(".mp4"), QStringLiteral(".avi"), QStringLiteral(".mov"),
                                  QStringLiteral(".flv"), QStringLiteral(".3gp"), QStringLiteral(".webm"),
                                  QStringLiteral(".mkv")};
    return list;
}

const QStringList& MediaKind::audioExtensions() {
    static const QStringList list{QStringLiteral(".mp3"), QStringLiteral(".wav"), QStringLiteral(".m4a"),
                                  QStringLiteral(".aac"), QStringLiteral(".ogg"), QStringLiteral(".flac")};
    return list;
}

bool MediaKind::isVideoPath(const QString& path) {
    return endsWithAny(path, videoExtensions());
}

bool MediaKind::isAudioPath(const QString& path) {
    return endsWithAny(path, audioExtensions());
}
