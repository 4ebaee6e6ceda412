#include "platform/ffmpeg/ogg_comments.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <QtEndian>

#include "platform/logging/logger.h"

namespace OggComments {
namespace {
const QByteArray kPictureKey = QByteArrayLiteral("METADATA_BLOCK_PICTURE");
// Covers of a few MiB exist; a comment header past this is not read.
constexpr qint64 kReadLimit = 64LL << 20;

std::optional<quint32> le32(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 4 > bytes.size()) {
        return std::nullopt;
    }
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The comments of a Vorbis or Opus comment header packet.
std::optional<QList<QByteArray>> commentsOfPacket(const QByteArray& packet) {
    qsizetype at = 0;
    if (packet.startsWith(QByteArrayLiteral("\x03vorbis"))) {
        at = 7;
    } else if (packet.startsWith(QByteArrayLiteral("OpusTags"))) {
        at = 8;
    } else {
        return std::nullopt;
    }
    const std::optional<quint32> vendor = le32(packet, at);
    if (!vendor || *vendor > quint32(packet.size())) {
        return std::nullopt;
    }
    at += 4 + qsizetype(*vendor);
    const std::optional<quint32> count = le32(packet, at);
    if (!count) {
        return std::nullopt;
    }
    at += 4;
    QList<QByteArray> comments;
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint32> length = le32(packet, at);
        if (!length || at + 4 + qsizetype(*length) > packet.size()) {
            return std::nullopt;
        }
        comments << packet.mid(at + 4, qsizetype(*length));
        at += 4 + qsizetype(*length);
    }
    return comments;
}

// FFmpeg's ffmetadata reader ends a line at LF, CR or NUL unless a backslash stands before
// it: each of them unescaped would cut the comment there and read the rest as a line of its
// own (a "[CHAPTER]" after a CR would open a chapter). FFmpeg's tags are C strings, so an
// escaped NUL still ends the value there; the comment up to it is kept and nothing after it
// can open a section.
QByteArray escaped(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n' || c == '\r' || c == '\0') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

QList<QByteArray> readPictureComments(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const std::optional<QList<QByteArray>> comments = readComments(file, kReadLimit);
    return comments ? pictureComments(*comments) : QList<QByteArray>();
}
}  // namespace

std::optional<QList<QByteArray>> readComments(QIODevice& device, qint64 limit) {
    std::optional<quint32> serial;
    QByteArray packet;
    int packetIndex = 0;
    qint64 consumed = 0;
    while (true) {
        const QByteArray header = device.read(27);
        if (header.size() < 27 || !header.startsWith("OggS") || header.at(4) != 0) {
            return std::nullopt;
        }
        const int segmentCount = quint8(header.at(26));
        const QByteArray segments = device.read(segmentCount);
        if (segments.size() < segmentCount) {
            return std::nullopt;
        }
        qsizetype bodySize = 0;
        for (const char segment : segments) {
            bodySize += quint8(segment);
        }
        consumed += 27 + segmentCount + bodySize;
        if (consumed > limit) {
            return std::nullopt;
        }
        const QByteArray body = device.read(bodySize);
        if (body.size() < bodySize) {
            return std::nullopt;
        }
        const quint32 pageSerial = qFromLittleEndian<quint32>(header.constData() + 14);
        if (!serial) {
            serial = pageSerial;
        }
        if (pageSerial != *serial) {
            continue;  // a page of another stream interleaved with the headers
        }
        qsizetype at = 0;
        for (const char segment : segments) {
            const int length = quint8(segment);
            packet += body.mid(at, length);
            at += length;
            if (length < 255) {
                // The identification header comes first, the comment header second.
                if (packetIndex == 1) {
                    return commentsOfPacket(packet);
                }
                ++packetIndex;
                packet.clear();
            }
        }
    }
}

QList<QByteArray> pictureComments(const QList<QByteArray>& comments) {
    QList<QByteArray> pictures;
    for (const QByteArray& comment : comments) {
        const qsizetype equals = comment.indexOf('=');
        if (equals > 0 && comment.left(equals).toUpper() == kPictureKey) {
            pictures << comment;
        }
    }
    return pictures;
}

QByteArray ffmetadataOf(const QList<QByteArray>& comments) {
    QByteArray text = QByteArrayLiteral(";FFMETADATA1\n");
    for (const QByteArray& comment : comments) {
        const qsizetype equals = comment.indexOf('=');
        if (equals <= 0) {
            continue;
        }
        text += escaped(comment.left(equals)) + '=' + escaped(comment.mid(equals + 1)) + '\n';
    }
    return text;
}

QStringList tagArguments(const std::optional<MediaProbe>& source, const QString& muxer) {
    if (!source || source->formatName != QLatin1String("ogg") || muxer == QLatin1String("ogg") ||
        !source->hasAudio()) {
        return {};
    }
    return {QStringLiteral("-map_metadata"), QStringLiteral("0:s:a:0")};
}

bool needed(const std::optional<MediaProbe>& source, const QString& muxer) {
    return source && muxer == QLatin1String("ogg") && source->formatName == QLatin1String("ogg") &&
           !source->attachedPictures().isEmpty();
}

QCoro::Task<WorkFileGuard> writeFor(QString inputPath, QString folder) {
    const QDir dir(folder);
    QString path;
    for (qint64 stamp = QDateTime::currentMSecsSinceEpoch(); path.isEmpty() || QFileInfo::exists(path);
         ++stamp) {
        path = dir.filePath(QStringLiteral("temp_%1.meta").arg(stamp));
    }
    // Registered before it is written, so a quit in the middle deletes it too.
    WorkFileGuard guard(path);
    const QFuture<bool> writing = QtConcurrent::run([inputPath, path] {
        const QList<QByteArray> pictures = readPictureComments(inputPath);
        if (pictures.isEmpty()) {
            return false;
        }
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(ffmetadataOf(pictures)) >= 0 && file.flush();
    });
    const bool written = co_await writing;
    if (!written) {
        Logger::debug(QStringLiteral("[OggCover] No cover comment carried over from ") + inputPath);
        guard.dispose();
        co_return WorkFileGuard();
    }
    co_return guard;
}

QStringList inputArguments(const QString& path) {
    return {QStringLiteral("-f"), QStringLiteral("ffmetadata"), QStringLiteral("-i"), path};
}

QStringList outputArguments() {
    return {QStringLiteral("-map_metadata"), QStringLiteral("1")};
}

}  // namespace OggComments
