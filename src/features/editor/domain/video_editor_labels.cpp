/*
 * Turns editor numbers into display text: a rounded percentage for the compression level and a
 * zero-padded minutes:seconds.hundredths label for the kept trim length.
 */
#include "features/editor/domain/video_editor_labels.h"

#include <algorithm>
#include <cmath>

std::optional<QString> VideoEditorLabels::compressionPercent(double level) {
    // Written as a negation so that NaN also gives nothing.
    if (!(level > 0.001)) {
        return std::nullopt;
    }
    return QString::number(qint64(std::round(level * 100))) + QLatin1Char('%');
}

QString VideoEditorLabels::formatTrimSelection(qint64 ms) {
    // A negative length shows as "00:00.00".
    ms = std::max<qint64>(ms, 0);
    const qint64 minutes = ms / 60'000;
    const qint64 seconds = (ms / 1000) % 60;
    const qint64 hundredths = (ms % 1000) / 10;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(hundredths, 2, 10, QLatin1Char('0'));
}
