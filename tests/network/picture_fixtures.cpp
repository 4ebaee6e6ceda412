/*
 * Builds inputs for the image tests in memory. noisy makes a seeded random RGB32 image, encoded
 * writes an image into a byte array, avifStart returns a fixed file start, and gzipped compresses
 * bytes by running the gzip tool on a temporary file.
 */
#include "picture_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "support/media_fixtures.h"

namespace PictureFixtures {
QImage noisy(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The top byte is forced to 0xff, the value Format_RGB32 expects there. The same seed
            // always gives the same image.
            image.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format, int quality, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    // Write errors are not reported, so a failed write returns whatever bytes reached the buffer,
    // possibly none.
    writer.write(image);
    return bytes;
}

QByteArray avifStart() {
    return QByteArray(
               "\0\0\0\x1c"
               "ftypavif\0\0\0\0avifmif1miaf",
               28) +
           QByteArray(2000, '\x11');
}

QByteArray gzipped(const QByteArray& bytes) {
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("body")));
    if (!plain.open(QIODevice::WriteOnly) || plain.write(bytes) != bytes.size()) {
        return {};
    }
    plain.close();
    // The -n flag keeps the name and time out of the header, so equal input gives equal output.
    // gzip replaces body with body.gz in the temporary directory.
    if (!MediaFixtures::run(QStringLiteral("gzip"), {QStringLiteral("-n"), plain.fileName()})) {
        return {};
    }
    QFile packed(plain.fileName() + QStringLiteral(".gz"));
    return packed.open(QIODevice::ReadOnly) ? packed.readAll() : QByteArray();
}
}  // namespace PictureFixtures
