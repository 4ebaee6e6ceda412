/*
 * Formats download figures for display: a rough size from a duration and a format label, a
 * duration as minutes and zero-padded seconds, and a count in plain, K or M form. Each function
 * first rejects a missing or out-of-range input with a fixed placeholder, using limits taken from
 * DataDownloaderEntity, before any cast.
 */
#include "features/home/presentation/widgets/format_estimates.h"

#include "features/home/domain/entities/data_downloader_entity.h"

#include <QHash>
#include <cmath>

namespace {
constexpr double kMaxDurationSeconds = static_cast<double>(DataDownloaderEntity::maxDurationSeconds);
constexpr qint64 kMaxCount = DataDownloaderEntity::maxCount;

// Fixed decimals, a tie going away from zero (printf would round it to even).
QString fixed(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // 2.25 with one decimal scales to 22.5, rounds to 23 and prints "2.3".
    return QString::number(std::round(value * scale) / scale, 'f', decimals);
}
}  // namespace

namespace FormatEstimates {

QString estimateFileSize(std::optional<double> duration, const QString& label) {
    // The negated range test also rejects NaN, since every comparison with NaN is false.
    if (!duration || !(*duration >= 0 && *duration <= kMaxDurationSeconds)) {
        return QStringLiteral("-");
    }
    const qint64 seconds = static_cast<qint64>(std::trunc(*duration));
    // A length under one second truncates to 0 and gives "-".
    if (seconds <= 0) {
        return QStringLiteral("-");
    }
    // Rough bytes per second of each format.
    static const QHash<QString, qint64> rates{
        {QStringLiteral("1080p"), 150000},      {QStringLiteral("720p"), 90000},
        {QStringLiteral("480p"), 50000},        {QStringLiteral("360p"), 35000},
        {QStringLiteral("MP3 320kbps"), 40000}, {QStringLiteral("MP3 128kbps"), 16000},
    };
    // An unknown label uses 50000 bytes per second, the 480p rate.
    const qint64 rate = rates.value(label, 50000);
    // 720p for 600 seconds: 90000 * 600 = 54000000 bytes, / 1048576 gives about 51.5, shown as
    // "~51.5 MB".
    const double mb = static_cast<double>(rate) * static_cast<double>(seconds) / 1048576.0;
    if (mb >= 1024) {
        return QStringLiteral("~") + fixed(mb / 1024, 1) + QStringLiteral(" GB");
    }
    // From 100 MB on, decimals are dropped: 250.4 shows "~250 MB".
    if (mb >= 100) {
        return QStringLiteral("~") + fixed(mb, 0) + QStringLiteral(" MB");
    }
    return QStringLiteral("~") + fixed(mb, 1) + QStringLiteral(" MB");
}

QString formatDuration(std::optional<double> duration) {
    // A negative or absurd length is unknown; the cast below is defined only inside the range.
    if (!duration || !(*duration >= 0 && *duration <= kMaxDurationSeconds)) {
        return QStringLiteral("0:00");
    }
    const qint64 seconds = static_cast<qint64>(std::trunc(*duration));
    // 125.9 seconds truncates to 125 and shows "2:05".
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return QString::number(minutes) + QLatin1Char(':') +
           QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

QString formatCount(std::optional<qint64> count) {
    // A negative count or one above the entity's maximum shows "0".
    if (!count || *count < 0 || *count > kMaxCount) {
        return QStringLiteral("0");
    }
    // 1250000 gives 1.25, which rounds away from zero to "1.3M"; 1500 gives "1.5K" below.
    if (*count >= 1000000) {
        return fixed(static_cast<double>(*count) / 1000000.0, 1) + QLatin1Char('M');
    }
    if (*count < 1000) {
        return QString::number(*count);
    }
    return fixed(static_cast<double>(*count) / 1000.0, 1) + QLatin1Char('K');
}

}  // namespace FormatEstimates
