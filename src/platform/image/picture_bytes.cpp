#include "platform/image/picture_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace PictureBytes {
namespace {
using Bytes = std::string_view;

int byteAt(Bytes bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

quint32 bigEndian32(Bytes bytes, size_t at) {
    return (quint32(byteAt(bytes, at)) << 24) | (quint32(byteAt(bytes, at + 1)) << 16) |
           (quint32(byteAt(bytes, at + 2)) << 8) | quint32(byteAt(bytes, at + 3));
}

quint32 littleEndian32(Bytes bytes, size_t at) {
    return quint32(byteAt(bytes, at)) | (quint32(byteAt(bytes, at + 1)) << 8) |
           (quint32(byteAt(bytes, at + 2)) << 16) | (quint32(byteAt(bytes, at + 3)) << 24);
}

quint32 littleEndian16(Bytes bytes, size_t at) {
    return quint32(byteAt(bytes, at)) | (quint32(byteAt(bytes, at + 1)) << 8);
}

// After a scan's header: the entropy-coded data runs to the next marker that is neither a
// stuffed 0xFF00 nor a restart marker. Returns where that marker starts, or npos.
size_t endOfScan(Bytes bytes, size_t at) {
    while (at < bytes.size()) {
        const size_t mark = bytes.find('\xff', at);
        if (mark == Bytes::npos || mark + 1 >= bytes.size()) {
            return Bytes::npos;
        }
        const int next = byteAt(bytes, mark + 1);
        if (next == 0x00 || (next >= 0xd0 && next <= 0xd7) || next == 0xff) {
            at = mark + 1;
            continue;
        }
        return mark;
    }
    return Bytes::npos;
}

Ending jpegEnding(Bytes bytes) {
    size_t at = 2;
    while (true) {
        // Fill bytes (0xFF repeated) may stand before a marker.
        while (at < bytes.size() && byteAt(bytes, at) == 0xff && at + 1 < bytes.size() &&
               byteAt(bytes, at + 1) == 0xff) {
            ++at;
        }
        if (at + 1 >= bytes.size()) {
            return Ending::Cut;
        }
        if (byteAt(bytes, at) != 0xff) {
            return Ending::Cut;  // not where a marker must be: the bytes are not one picture
        }
        const int marker = byteAt(bytes, at + 1);
        if (marker == 0xd9) {
            return Ending::Whole;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += 2;
            continue;
        }
        if (at + 3 >= bytes.size()) {
            return Ending::Cut;
        }
        const size_t length = (size_t(byteAt(bytes, at + 2)) << 8) | size_t(byteAt(bytes, at + 3));
        const size_t end = at + 2 + length;
        if (length < 2 || end > bytes.size()) {
            return Ending::Cut;
        }
        at = end;
        if (marker == 0xda) {
            at = endOfScan(bytes, at);
            if (at == Bytes::npos) {
                return Ending::Cut;
            }
        }
    }
}

Ending pngEnding(Bytes bytes) {
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = bigEndian32(bytes, at);
        if (bytes.substr(at + 4, 4) == "IEND") {
            return Ending::Whole;
        }
        if (length > bytes.size()) {
            return Ending::Cut;
        }
        at += 12 + size_t(length);
    }
    return Ending::Cut;
}

// Sub-blocks: a size byte and that many bytes, until a size of zero. Returns the position
// after the terminator, or npos.
size_t afterSubBlocks(Bytes bytes, size_t at) {
    while (at < bytes.size()) {
        const int size = byteAt(bytes, at);
        if (size == 0) {
            return at + 1;
        }
        at += 1 + size_t(size);
    }
    return Bytes::npos;
}

Ending gifEnding(Bytes bytes) {
    if (bytes.size() < 13) {
        return Ending::Cut;
    }
    const int flags = byteAt(bytes, 10);
    size_t at = 13 + ((flags & 0x80) ? 3 * (size_t(2) << (flags & 0x07)) : 0);
    while (at < bytes.size()) {
        const int block = byteAt(bytes, at);
        if (block == 0x3b) {
            return Ending::Whole;
        }
        if (block == 0x21) {  // extension: label, then sub-blocks
            at = afterSubBlocks(bytes, at + 2);
        } else if (block == 0x2c) {  // image: descriptor, local colours, code size, sub-blocks
            if (at + 10 > bytes.size()) {
                return Ending::Cut;
            }
            const int local = byteAt(bytes, at + 9);
            at += 10 + ((local & 0x80) ? 3 * (size_t(2) << (local & 0x07)) : 0);
            at = afterSubBlocks(bytes, at + 1);
        } else {
            return Ending::Cut;
        }
        if (at == Bytes::npos) {
            return Ending::Cut;
        }
    }
    return Ending::Cut;
}

// A BMP states its file size and where its pixels start; uncompressed pixels take a known
// number of bytes (rows padded to four bytes), compressed ones the image size the header
// states. Some writers state a wrong file size: where the pixels' end is known, that decides.
Ending bmpEnding(Bytes bytes) {
    constexpr size_t kFileHeader = 14;
    if (bytes.size() < kFileHeader + 4) {
        return Ending::Cut;
    }
    const quint32 infoSize = littleEndian32(bytes, kFileHeader);
    static constexpr std::array<quint32, 7> kInfoSizes = {12, 40, 52, 56, 64, 108, 124};
    if (std::find(kInfoSizes.begin(), kInfoSizes.end(), infoSize) == kInfoSizes.end()) {
        return Ending::Unchecked;  // not a header this walk knows: the decoder decides
    }
    if (bytes.size() < kFileHeader + infoSize) {
        return Ending::Cut;
    }
    const quint64 fileSize = littleEndian32(bytes, 2);
    const quint64 pixelsAt = littleEndian32(bytes, 10);
    if (pixelsAt < kFileHeader + infoSize) {
        return Ending::Unchecked;
    }
    quint64 width = 0;
    quint64 height = 0;
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
    quint64 imageSize = 0;
    if (infoSize == 12) {  // the OS/2 core header: 16-bit sides, never compressed
        width = littleEndian16(bytes, 18);
        height = littleEndian16(bytes, 20);
        bitsPerPixel = littleEndian16(bytes, 24);
    } else {
        width = qint32(littleEndian32(bytes, 18)) > 0 ? littleEndian32(bytes, 18) : 0;
        const qint32 rows = qint32(littleEndian32(bytes, 22));
        height = rows < 0 ? quint64(-qint64(rows)) : quint64(rows);  // negative: top-down
        bitsPerPixel = littleEndian16(bytes, 28);
        compression = littleEndian32(bytes, 30);
        imageSize = littleEndian32(bytes, 34);
    }
    // Uncompressed: plain rows (0), or rows read through colour masks (3 and 6, except in
    // OS/2's own header of 64 bytes, where 3 is a Huffman code).
    const bool uncompressed = compression == 0 || ((compression == 3 || compression == 6) && infoSize != 64);
    quint64 end = 0;
    if (uncompressed) {
        static constexpr std::array<quint32, 6> kDepths = {1, 4, 8, 16, 24, 32};
        constexpr quint64 kLargestSide = quint64(1) << 24;
        if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide ||
            std::find(kDepths.begin(), kDepths.end(), bitsPerPixel) == kDepths.end()) {
            return Ending::Unchecked;
        }
        end = pixelsAt + (width * bitsPerPixel + 31) / 32 * 4 * height;
    } else {
        // The stated sizes, where each is possible; the smaller one decides.
        const quint64 stated = imageSize > 0 ? pixelsAt + imageSize : 0;
        const quint64 declared = fileSize > pixelsAt ? fileSize : 0;
        end = stated && declared ? std::min(stated, declared) : std::max(stated, declared);
        if (end == 0) {
            return Ending::Unchecked;
        }
    }
    return bytes.size() >= end ? Ending::Whole : Ending::Cut;
}

Ending webpEnding(Bytes bytes) {
    const quint32 length = littleEndian32(bytes, 4);
    return bytes.size() >= size_t(length) + 8 ? Ending::Whole : Ending::Cut;
}
}  // namespace

Ending endingOf(const QByteArray& data) {
    const Bytes bytes(data.constData(), size_t(data.size()));
    if (bytes.size() >= 3 && byteAt(bytes, 0) == 0xff && byteAt(bytes, 1) == 0xd8 &&
        byteAt(bytes, 2) == 0xff) {
        return jpegEnding(bytes);
    }
    if (bytes.starts_with(Bytes("\x89PNG\r\n\x1a\n", 8))) {
        return pngEnding(bytes);
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        return gifEnding(bytes);
    }
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return webpEnding(bytes);
    }
    if (bytes.starts_with("BM")) {
        return bmpEnding(bytes);
    }
    return Ending::Unchecked;
}

bool looksLikeOtherPictureFormat(const QByteArray& data) {
    const Bytes bytes(data.constData(), size_t(data.size()));
    // ISO media files name their brands in the first box: AVIF and HEIF pictures.
    if (bytes.size() >= 16 && bytes.substr(4, 4) == "ftyp") {
        static constexpr std::array<Bytes, 10> kBrands = {"avif", "avis", "heic", "heix", "hevc",
                                                          "hevx", "heim", "heis", "mif1", "msf1"};
        const size_t boxEnd = std::min<size_t>(bytes.size(), bigEndian32(bytes, 0));
        for (size_t at = 8; at + 4 <= boxEnd; at += 4) {
            if (at == 12) {
                continue;  // the minor version
            }
            for (const Bytes brand : kBrands) {
                if (bytes.substr(at, 4) == brand) {
                    return true;
                }
            }
        }
        return false;
    }
    return bytes.starts_with(Bytes("\xff\x0a", 2)) ||                               // JPEG XL
           bytes.starts_with(Bytes("\x00\x00\x00\x0cJXL \x0d\x0a\x87\x0a", 12)) ||  // JPEG XL
           bytes.starts_with(Bytes("\x00\x00\x00\x0cjP  \x0d\x0a\x87\x0a", 12)) ||  // JPEG 2000
           bytes.starts_with(Bytes("\xff\x4f\xff\x51", 4));                         // JPEG 2000
}
}  // namespace PictureBytes
