/*
 * Holds the process-wide history repository in a function-local shared pointer and builds the
 * default on first use: a SQLite repository wrapped in the retrying layer, so refused narrow
 * writes are kept and tried again. The status and progress helpers each fill one field of a change
 * set and hand it to updateFields of whatever implementation is installed.
 */
#include "infrastructure/database/download_history_repository.h"

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/retrying_history_repository.h"
#include "infrastructure/database/sqlite_download_history_repository.h"

namespace {
// The static lives inside a function, so it is created on the first call whatever the order of
// static initialisation; instance and setInstance share it.
std::shared_ptr<DownloadHistoryRepository>& current() {
    static std::shared_ptr<DownloadHistoryRepository> repository;
    return repository;
}
}  // namespace

QCoro::Task<> DownloadHistoryRepository::updateStatus(QString id, DownloadStatus status) {
    DownloadHistoryChanges changes;
    changes.status = status;
    return updateFields(std::move(id), std::move(changes));
}

QCoro::Task<> DownloadHistoryRepository::updateProgress(QString id, qint64 progress) {
    DownloadHistoryChanges changes;
    changes.progress = progress;
    return updateFields(std::move(id), std::move(changes));
}

DownloadHistoryRepository& DownloadHistoryRepository::instance() {
    auto& repository = current();
    // A null pointer, at start or after setInstance(nullptr), makes the next call build the
    // default again.
    if (!repository) {
        repository = std::make_shared<RetryingHistoryRepository>(
            std::make_shared<SqliteDownloadHistoryRepository>(DatabaseHelper::instance()));
    }
    // The reference stays valid only until setInstance replaces the pointer and the last owner
    // releases the old object.
    return *repository;
}

void DownloadHistoryRepository::setInstance(std::shared_ptr<DownloadHistoryRepository> repository) {
    current() = std::move(repository);
}
