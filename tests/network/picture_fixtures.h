#pragma once

#include <QByteArray>
#include <QImage>

// Pictures made in memory for the image tests.
namespace PictureFixtures {
// Every pixel random (from `seed`): its JPEG has real entropy-coded data, long enough to cut.
QImage noisy(int width, int height, quint32 seed);
// `image` written in `format` (quality -1: the writer's own; progressive: a JPEG in scans).
QByteArray encoded(const QImage& image, const char* format, int quality = -1, bool progressive = false);
// The start of an AVIF file: its brands box, then bytes no reader here takes.
QByteArray avifStart();
// `bytes` as gzip compresses them (a body sent with Content-Encoding: gzip); empty when it failed.
QByteArray gzipped(const QByteArray& bytes);
}  // namespace PictureFixtures
