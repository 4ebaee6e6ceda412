#include "infrastructure/di/download_lifecycle.h"

#include <QCoreApplication>

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/service/ffmpeg_download_service.h"
#include "infrastructure/service/stale_work_files.h"
#include "platform/core/app_exception.h"
#include "platform/core/data_folder_lock.h"
#include "platform/logging/logger.h"
#include "platform/paths/app_paths.h"

namespace DownloadLifecycle {

QCoro::Task<> recoverInterrupted() {
    try {
        const QList<QString> ids = co_await FfmpegDownloadService::instance().recoverInterrupted();
        if (!ids.isEmpty()) {
            Logger::debug(QStringLiteral("📥 [Download] Interrupted downloads marked failed: ") +
                          QString::number(ids.size()));
        }
    } catch (...) {
        Logger::error(QStringLiteral("❌ [Download] Interrupted downloads not checked: ") +
                      describeCurrentException());
    }
    // Exports and gallery runs keep no record: what a dead one left is known by its name.
    // Only the holder of the data folder sweeps: another holder's runs are alive.
    if (!DataFolderLock::claimForProcess(AppPaths::databaseDir())) {
        co_return;
    }
    try {
        auto sweeping = StaleWorkFiles::sweep(AppPaths::documentsDir(), AppPaths::temporaryDir());
        co_await std::move(sweeping);
    } catch (...) {
        Logger::error(QStringLiteral("❌ [Files] Leftover work files not checked: ") +
                      describeCurrentException());
    }
}

void stopRunningDownloads() {
    const QList<QString> ids = FfmpegDownloadService::instance().abandonAll();
    // The event loop is ending: the write is waited for here.
    SqliteDownloadHistoryRepository::markFailedBeforeExit(DatabaseHelper::instance(), ids);
}

void installQuitHandling() {
    static bool installed = false;
    auto* app = QCoreApplication::instance();
    if (installed || !app) {
        return;
    }
    installed = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &stopRunningDownloads);
}

}  // namespace DownloadLifecycle
