/*
 * Maps format keys to file extensions and turns a compression level into FFmpeg codec arguments
 * for each key. Each argument builder clamps the level, then interpolates with lerp between a
 * value for level 0 and one for level 1, and rounds. formats() is searched linearly in both
 * directions: keys compare case-sensitively, and extensions compare after lower-casing.
 * ffmpegTimeText formats the times used on the same command lines.
 */
#include "infrastructure/shared/media/video_format_table.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace VideoFormatTable {
namespace {
double clamped(double level) {
    // NaN fails every comparison, so std::clamp would return it unchanged. It is turned into 0
    // before clamping.
    return std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
}

QString kbit(qint64 value) {
    return QString::number(value) + QLatin1Char('k');
}
}  // namespace

const QList<std::pair<QString, QString>>& formats() {
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("MP4"), QStringLiteral(".mp4")}, {QStringLiteral("AVI"), QStringLiteral(".avi")},
        {QStringLiteral("MOV"), QStringLiteral(".mov")}, {QStringLiteral("FLV"), QStringLiteral(".flv")},
        {QStringLiteral("3GP"), QStringLiteral(".3gp")}, {QStringLiteral("WEBM"), QStringLiteral(".webm")},
        {QStringLiteral("MKV"), QStringLiteral(".mkv")},
    };
    return table;
}

std::optional<QString> extensionOf(const QString& formatKey) {
    for (const auto& [key, extension] : formats()) {
        if (key == formatKey) {
            return extension;
        }
    }
    return std::nullopt;
}

std::optional<QString> formatOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // Only the file name is searched, so a dot in a folder name never counts. For "a.tar.MKV",
    // mid(dot) gives ".MKV", which lowers to ".mkv" and yields key MKV.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return std::nullopt;
    }
    const QString extension = name.mid(dot).toLower();
    for (const auto& [key, ext] : formats()) {
        if (ext == extension) {
            return key;
        }
    }
    return std::nullopt;
}

qint64 lerp(int a, int b, double level) {
    // With a=23, b=34 and level 0.5, the value is 23 + 11 * 0.5 = 28.5, which rounds to 29. The
    // order of a and b decides whether the result rises or falls with the level.
    return static_cast<qint64>(std::round(a + (b - a) * level));
}

QStringList videoCodecArgs(const QString& formatKey, double level) {
    const double v = clamped(level);
    // CRF and -q:v both rise with the level. Level 0 gives CRF 23 and q 5; level 1 gives CRF 34
    // and q 9.
    const QString crf = QString::number(lerp(23, 34, v));
    const QString q = QString::number(lerp(5, 9, v));
    if (formatKey == QLatin1String("AVI")) {
        return {"-c:v", "mpeg4", "-q:v", q, "-f", "avi"};
    }
    if (formatKey == QLatin1String("MOV")) {
        return {"-c:v", "libx264", "-preset", "fast", "-crf", crf, "-movflags", "+faststart", "-f", "mov"};
    }
    if (formatKey == QLatin1String("FLV")) {
        // FLV uses a bit rate instead, falling from 1500k at level 0 to 700k at level 1. Level 0.5
        // gives 1100k.
        return {"-c:v", "flv1", "-b:v", kbit(lerp(1500, 700, v)), "-f", "flv"};
    }
    if (formatKey == QLatin1String("3GP")) {
        return {"-c:v", "mpeg4", "-q:v", q, "-r", "24", "-f", "3gp"};
    }
    if (formatKey == QLatin1String("WEBM")) {
        // A video bit rate of 0 together with -crf puts VP9 in constant-quality mode. Its CRF runs
        // from 32 to 42.
        return {"-c:v",      "libvpx-vp9", "-b:v",    "0", "-crf", QString::number(lerp(32, 42, v)),
                "-deadline", "good",       "-row-mt", "1", "-f",   "webm"};
    }
    if (formatKey == QLatin1String("MKV")) {
        return {"-c:v", "libx264", "-preset", "fast", "-crf", crf, "-f", "matroska"};
    }
    return {"-c:v", "libx264", "-preset", "fast", "-crf", crf, "-movflags", "+faststart", "-f", "mp4"};
}

QStringList audioCodecArgs(const QString& formatKey, double level) {
    const double v = clamped(level);
    // At level 0.25 the rate is 128 - 64 * 0.25 = 112, which prints as "112k".
    const QString rate = kbit(lerp(128, 64, v));
    if (formatKey == QLatin1String("AVI")) {
        return {"-c:a", "libmp3lame", "-b:a", rate};
    }
    if (formatKey == QLatin1String("FLV")) {
        return {"-c:a", "libmp3lame", "-ar", "44100", "-b:a", rate};
    }
    if (formatKey == QLatin1String("3GP")) {
        return {"-c:a", "aac", "-b:a", kbit(lerp(96, 48, v))};
    }
    if (formatKey == QLatin1String("WEBM")) {
        return {"-c:a", "libopus", "-b:a", rate};
    }
    // MP4, MOV, MKV and any unknown key take AAC at the shared rate.
    return {"-c:a", "aac", "-b:a", rate};
}

}  // namespace VideoFormatTable

QString ffmpegTimeText(qint64 ms, int hourDigits) {
    // Hours never wrap. 3723004 ms gives "1:02:03.004", and 25 hours prints 25 in the hour field.
    ms = std::max<qint64>(ms, 0);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000, hourDigits, 10, QLatin1Char('0'))
        .arg((ms / 60'000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}
