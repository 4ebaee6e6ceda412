/*
 * Renders a progress event as one log line; a missing optional text prints as null, a present one
 * in double quotes.
 */
#include "infrastructure/service/download_progress.h"

namespace {
QString optionalText(const std::optional<QString>& value) {
    return value ? QStringLiteral("\"") + *value + QStringLiteral("\"") : QStringLiteral("null");
}
}  // namespace

QString DownloadProgress::toString() const {
    // The two texts go into one multi-arg call, so a "%1" inside a message is not replaced again.
    return QStringLiteral("DownloadProgress(id: %1, progress: %2, completed: %3, error: %4, status: %5)")
        .arg(downloadId)
        .arg(progress)
        .arg(isCompleted ? QStringLiteral("true") : QStringLiteral("false"), optionalText(errorMessage),
             optionalText(statusText));
}
