#include "platform/ffmpeg/media_stated_length.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <optional>

namespace {
constexpr qint64 kHeadBytes = 64 * 1024;
// The tail a FLAC's last frames are looked for in: many frames of any usual stream.
constexpr qint64 kFlacTailBytes = 1 << 20;

quint32 le32(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint32 be32(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint8 byteAt(const QByteArray& bytes, qsizetype at) {
    return static_cast<quint8>(bytes.at(at));
}

QByteArray readAt(QFile& file, qint64 offset, qint64 length) {
    if (offset < 0 || !file.seek(offset)) {
        return {};
    }
    return file.read(length);
}

// The shortfall of `present` units of `stated` ones, each `msPerUnit` long; nothing when all
// are there.
std::optional<MediaStatedLength::Shortfall> shortOf(qint64 present, qint64 stated, double msPerUnit) {
    if (stated <= 0 || present >= stated) {
        return std::nullopt;
    }
    const auto ms = [msPerUnit](qint64 units) {
        return static_cast<qint64>(static_cast<double>(std::max<qint64>(units, 0)) * msPerUnit);
    };
    return MediaStatedLength::Shortfall{ms(stated), ms(present)};
}

// The size of an ID3v2 tag at the start of `head` (0 when there is none): MP3 and some FLAC
// files carry one in front of their first frame.
qint64 id3Size(const QByteArray& head) {
    if (head.size() < 10 || !head.startsWith("ID3")) {
        return 0;
    }
    const qint64 size = (qint64(byteAt(head, 6) & 0x7F) << 21) | (qint64(byteAt(head, 7) & 0x7F) << 14) |
                        (qint64(byteAt(head, 8) & 0x7F) << 7) | qint64(byteAt(head, 9) & 0x7F);
    const bool footer = (byteAt(head, 5) & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

// WAV: the data chunk's size against the bytes after its start. A size of 0 or 0xFFFFFFFF is
// what a writer that could not go back leaves: nothing stated.
std::optional<MediaStatedLength::Shortfall> wavShortfall(QFile& file, qint64 size) {
    const QByteArray head = readAt(file, 0, kHeadBytes);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    quint32 byteRate = 0;
    for (qsizetype at = 12; at + 8 <= head.size();) {
        const QByteArray id = head.mid(at, 4);
        const quint32 length = le32(head, at + 4);
        if (id == "fmt " && at + 20 <= head.size()) {
            byteRate = le32(head, at + 8 + 8);
        } else if (id == "data") {
            // Writers that cannot seek back leave a placeholder: 0, all ones, or a size near
            // 2 GiB (arecord to a pipe, streaming servers); none of them states a length.
            if (length == 0 || length >= 0x7FFF0000u || byteRate == 0) {
                return std::nullopt;
            }
            const qint64 present = size - (at + 8);
            return shortOf(present, length, 1000.0 / byteRate);
        }
        at += 8 + qsizetype(length) + (length & 1);
    }
    return std::nullopt;
}

// MP3: the byte count of a Xing/Info or VBRI header in the first frame, counted from that
// frame, against the bytes from there to the end of the file (tags at the end only add).
std::optional<MediaStatedLength::Shortfall> mp3Shortfall(QFile& file, qint64 size, qint64 durationMs) {
    const qint64 tag = id3Size(readAt(file, 0, 10));
    const QByteArray head = readAt(file, tag, 8192);
    for (qsizetype at = 0; at + 4 <= head.size(); ++at) {
        const quint8 b1 = byteAt(head, at + 1);
        const quint8 b2 = byteAt(head, at + 2);
        if (byteAt(head, at) != 0xFF || (b1 & 0xE0) != 0xE0) {
            continue;
        }
        const int version = (b1 >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layer = (b1 >> 1) & 3;
        if (version == 1 || layer == 0 || (b2 >> 4) == 15 || (b2 >> 4) == 0 || ((b2 >> 2) & 3) == 3) {
            continue;  // not a frame header
        }
        const bool mono = ((byteAt(head, at + 3) >> 6) & 3) == 3;
        const qsizetype sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const qsizetype xing = at + 4 + sideInfo;
        quint32 bytes = 0;
        if (xing + 8 <= head.size() && (head.mid(xing, 4) == "Xing" || head.mid(xing, 4) == "Info")) {
            const quint32 flags = be32(head, xing + 4);
            qsizetype field = xing + 8;
            if (flags & 1) {
                field += 4;  // the frame count
            }
            if ((flags & 2) && field + 4 <= head.size()) {
                bytes = be32(head, field);
            }
        } else if (at + 36 + 18 <= head.size() && head.mid(at + 36, 4) == "VBRI") {
            bytes = be32(head, at + 36 + 10);
        }
        // Only the first frame may carry the header. Some encoders count the tag in front as
        // well: a file whose whole size reaches the count is taken as whole.
        if (bytes == 0 || durationMs <= 0 || size >= qint64(bytes)) {
            return std::nullopt;
        }
        const qint64 present = size - (tag + at);
        return shortOf(present, bytes, static_cast<double>(durationMs) / bytes);
    }
    return std::nullopt;
}

quint8 crc8(const QByteArray& bytes, qsizetype from, qsizetype to) {
    quint8 crc = 0;
    for (qsizetype at = from; at < to; ++at) {
        crc ^= byteAt(bytes, at);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
        }
    }
    return crc;
}

struct FlacFrame {
    qint64 firstSample = 0;
    qint64 samples = 0;
};

// A FLAC frame header at `at` (sync code, fields, coded number and CRC-8 checked), or nothing.
std::optional<FlacFrame> flacFrameAt(const QByteArray& bytes, qsizetype at, qint64 fixedBlockSize) {
    if (at + 6 > bytes.size() || byteAt(bytes, at) != 0xFF || (byteAt(bytes, at + 1) & 0xFE) != 0xF8) {
        return std::nullopt;
    }
    const bool variable = (byteAt(bytes, at + 1) & 1) != 0;
    const int blockCode = byteAt(bytes, at + 2) >> 4;
    const int rateCode = byteAt(bytes, at + 2) & 0xF;
    const int channels = byteAt(bytes, at + 3) >> 4;
    const int depthCode = (byteAt(bytes, at + 3) >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channels > 10 || depthCode == 3 || (byteAt(bytes, at + 3) & 1)) {
        return std::nullopt;
    }
    // The frame or sample number, coded as UTF-8 is (up to 7 bytes for 36 bits).
    qsizetype p = at + 4;
    const quint8 lead = byteAt(bytes, p);
    int more = 0;
    qint64 number = 0;
    if (lead < 0x80) {
        number = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        more = 1;
        number = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        number = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        number = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
        more = 4;
        number = lead & 0x03;
    } else if ((lead & 0xFE) == 0xFC) {
        more = 5;
        number = lead & 0x01;
    } else if (lead == 0xFE) {
        more = 6;
    } else {
        return std::nullopt;
    }
    ++p;
    if (p + more + 3 > bytes.size()) {
        return std::nullopt;
    }
    for (int i = 0; i < more; ++i, ++p) {
        if ((byteAt(bytes, p) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        number = (number << 6) | (byteAt(bytes, p) & 0x3F);
    }
    qint64 samples = 0;
    if (blockCode == 1) {
        samples = 192;
    } else if (blockCode <= 5) {
        samples = qint64(576) << (blockCode - 2);
    } else if (blockCode == 6) {
        samples = byteAt(bytes, p) + 1;
        p += 1;
    } else if (blockCode == 7) {
        samples = ((qint64(byteAt(bytes, p)) << 8) | byteAt(bytes, p + 1)) + 1;
        p += 2;
    } else {
        samples = qint64(256) << (blockCode - 8);
    }
    if (rateCode == 12) {
        p += 1;
    } else if (rateCode == 13 || rateCode == 14) {
        p += 2;
    }
    if (p >= bytes.size() || crc8(bytes, at, p) != byteAt(bytes, p)) {
        return std::nullopt;
    }
    return FlacFrame{variable ? number : number * fixedBlockSize, samples};
}

struct FlacExtent {
    qint64 sampleRate = 0;
    qint64 total = 0;  // as STREAMINFO states it; 0 when it does not (a stream's writer)
    qint64 end = 0;    // where the last frame ends
};

// FLAC: the sample count of STREAMINFO and the end of the last frame found in the tail. A frame
// counts only where another one ends at its first sample (or it is the first frame), so a sync
// code that the audio data happens to hold does not count.
std::optional<FlacExtent> flacExtent(QFile& file, qint64 size) {
    const qint64 tag = id3Size(readAt(file, 0, 10));
    const QByteArray head = readAt(file, tag, 4 + 4 + 34);
    if (head.size() < 42 || !head.startsWith("fLaC") || (byteAt(head, 4) & 0x7F) != 0) {
        return std::nullopt;
    }
    const QByteArray info = head.mid(8);
    const qint64 maxBlock = (qint64(byteAt(info, 2)) << 8) | byteAt(info, 3);
    const qint64 maxFrame =
        (qint64(byteAt(info, 7)) << 16) | (qint64(byteAt(info, 8)) << 8) | byteAt(info, 9);
    quint64 packed = 0;
    for (int i = 10; i < 18; ++i) {
        packed = (packed << 8) | byteAt(info, i);
    }
    FlacExtent extent;
    extent.sampleRate = qint64(packed >> 44);
    extent.total = qint64(packed & 0xFFFFFFFFFull);
    if (extent.sampleRate == 0 || maxBlock == 0) {
        return std::nullopt;
    }
    // A few of the largest frames, as the header states them; the header is the download's
    // own, so what it may make us read is bounded.
    const qint64 tailBytes = std::clamp(4 * maxFrame, kFlacTailBytes, 8 * kFlacTailBytes);
    const qint64 from = std::max<qint64>(0, size - tailBytes);
    const QByteArray tail = readAt(file, from, size - from);
    QSet<qint64> ends{0};
    for (qsizetype at = 0; at + 6 <= tail.size(); ++at) {
        if (byteAt(tail, at) != 0xFF) {
            continue;
        }
        const std::optional<FlacFrame> frame = flacFrameAt(tail, at, maxBlock);
        if (!frame) {
            continue;
        }
        if (ends.contains(frame->firstSample)) {
            extent.end = std::max(extent.end, frame->firstSample + frame->samples);
        }
        ends.insert(frame->firstSample + frame->samples);  // may start a chain
    }
    if (extent.end == 0) {
        return std::nullopt;  // no frame found: nothing to judge by
    }
    return extent;
}

double msPerSample(const FlacExtent& extent) {
    return 1000.0 / static_cast<double>(extent.sampleRate);
}
}  // namespace

std::optional<MediaStatedLength::Shortfall> MediaStatedLength::shortfall(const QString& path,
                                                                         const QString& formatName,
                                                                         qint64 durationMs) {
    const bool wav = formatName == QLatin1String("wav");
    const bool mp3 = formatName == QLatin1String("mp3");
    const bool flac = formatName == QLatin1String("flac");
    if (!wav && !mp3 && !flac) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const qint64 size = file.size();
    if (wav) {
        return wavShortfall(file, size);
    }
    if (mp3) {
        return mp3Shortfall(file, size, durationMs);
    }
    const std::optional<FlacExtent> extent = flacExtent(file, size);
    if (!extent || extent->total == 0) {
        return std::nullopt;
    }
    return shortOf(extent->end, extent->total, msPerSample(*extent));
}

qint64 MediaStatedLength::unstatedLengthMs(const QString& path, const QString& formatName) {
    if (formatName != QLatin1String("flac")) {
        return 0;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const std::optional<FlacExtent> extent = flacExtent(file, file.size());
    if (!extent || extent->total != 0) {
        return 0;
    }
    return static_cast<qint64>(static_cast<double>(extent->end) * msPerSample(*extent));
}
