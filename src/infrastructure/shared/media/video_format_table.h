#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The video formats the editors and the gallery write, and FFmpeg's codec arguments for each at
// a compression level: one table, so the video editor and the gallery tools cannot drift apart.
namespace VideoFormatTable {

// Key (also the chip's label) and extension, in chip order: MP4, AVI, MOV, FLV, 3GP, WEBM, MKV.
const QList<std::pair<QString, QString>>& formats();
std::optional<QString> extensionOf(const QString& formatKey);
// The key of a path's last extension (any case), or nothing.
std::optional<QString> formatOf(const QString& path);

// a + (b - a) * level rounded to the nearest integer, halves away from zero.
qint64 lerp(int a, int b, double level);

// The video codec arguments of a format at a compression level (clamped to 0..1; NaN is 0).
// A key outside the table takes MP4's.
QStringList videoCodecArgs(const QString& formatKey, double level);
// The audio codec arguments of a format: 128k (3GP 96k) at level 0, halved towards level 1.
QStringList audioCodecArgs(const QString& formatKey, double level);

}  // namespace VideoFormatTable

// A time for FFmpeg's -ss, -t and -to: hours, then minutes and seconds of two digits and three
// digits of milliseconds ("0:01:05.500"; "00:01:05.500" with two hour digits). Negative is 0.
QString ffmpegTimeText(qint64 ms, int hourDigits = 1);
