// Post-processing of a fetched download: FFmpeg turns the temporary file (or an HLS playlist
// URL) into the saved file, or the file is simply moved into place.
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "infrastructure/service/download_processing_command.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "infrastructure/service/notification_service.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/logging/logger.h"

namespace {
const QString kProcessing = QStringLiteral("Processing...");

bool isHttpUrl(const QString& text) {
    const QString scheme = QUrl(text).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QCoro::Task<> showProcessingNotification(int id, int percent) {
    co_await NotificationService::instance().showDownloadProgress(
        id, percent, kProcessing + QLatin1Char(' ') + QString::number(percent) + QLatin1Char('%'));
}
}  // namespace

void FfmpegDownloadEngine::renameIntoPlace(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdString()),
                            std::filesystem::path(to.toStdString()), error);
    if (error) {
        throw AppException(
            QStringLiteral("Cannot rename file to '%1', path = '%2' (OS Error: %3, errno = %4)")
                .arg(to, from, QString::fromStdString(error.message()))
                .arg(error.value()));
    }
}

QCoro::Task<> FfmpegDownloadEngine::processWithFfmmpeg(DownloadHistoryModel record, QString input,
                                                       bool inputIsUrl) {
    const int notification = NotificationService::notificationIdFor(record.id);
    DownloadProgress started;
    started.downloadId = record.id;
    started.progress = 50;
    started.statusText = kProcessing;
    emitEvent(started);
    co_await NotificationService::instance().showDownloadProgress(notification, 50, kProcessing);

    if (inputIsUrl && !isHttpUrl(input)) {
        // FFmpeg reads many protocols (files, pipes, subprocess-like ones); a stored url is
        // outside input, so only the web ones are handed over.
        throw AppException(
            QStringLiteral("Only http and https URLs can be fetched (got \"%1\").").arg(input));
    }

    const DownloadProcessingCommand command =
        buildDownloadProcessingCommand(record.format, input, inputIsUrl, record.savePath);
    if (command.renameOnly) {
        renameIntoPlace(input, record.savePath);
        co_return;
    }
    Logger::out(QStringLiteral("ffmpeg command: ") + command.arguments.join(QLatin1Char(' ')));

    const QString id = record.id;
    const qint64 duration = record.duration;
    FFmpegStatisticsCallback onStatistics = [this, id, duration,
                                             notification](const FFmpegStatistics& statistics) {
        if (duration <= 0 || statistics.timeMs <= 0) {
            return;
        }
        const double ratio =
            static_cast<double>(statistics.timeMs) / (static_cast<double>(duration) * 1000.0);
        const int percent = std::clamp(50 + static_cast<int>(ratio * 50.0), 50, 99);
        DownloadProgress event;
        event.downloadId = id;
        event.progress = percent;
        event.statusText = kProcessing;
        emitEvent(event);
        if (percent % 5 == 0) {
            spawn(showProcessingNotification(notification, percent), QStringLiteral("Download"));
        }
    };
    const std::shared_ptr<FFmpegSession> session =
        FFmpegRunner::instance().start(command.arguments, onStatistics);
    const FFmpegSessionResult result = co_await session->completion();

    if (result.isSuccess()) {
        Logger::out(QStringLiteral("FFmpeg success"));
        if (!inputIsUrl && QFile::exists(input) && !QFile::remove(input)) {
            Logger::error(QStringLiteral("⚠️ [Download] Could not delete ") + input);
        }
        co_return;
    }
    Logger::out(QStringLiteral("FFmpeg failed: ") + result.logs);
    throw AppException(QStringLiteral("Conversion failed: ") + result.logs);
}
