#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "infrastructure/database/download_history_model.h"

// Columns that a narrow update writes; a field left empty is not touched. `folderId` holds
// the new folder when set: an inner nullopt clears it.
struct DownloadHistoryChanges {
    std::optional<DownloadStatus> status;
    std::optional<qint64> progress;
    std::optional<qint64> fileSize;
    std::optional<QString> url;
    std::optional<QString> savePath;
    std::optional<QString> format;
    std::optional<qint64> duration;  // seconds
    std::optional<std::optional<QString>> folderId;

    bool isEmpty() const {
        return !status && !progress && !fileSize && !url && !savePath && !format && !duration && !folderId;
    }
};

// The download rows of the history database. Errors (SQLite, malformed rows) propagate to
// the caller; updates and deletes of an unknown id change nothing.
// Arguments are taken by value so that an implementation may be a coroutine. With g++ 12 do
// not pass a braced temporary (DownloadHistoryChanges{...}) straight into such a coroutine
// inside co_await: the compiler destroys it twice. Name it first.
class DownloadHistoryRepository {
public:
    virtual ~DownloadHistoryRepository() = default;

    // Every record, newest creation time first, save paths resolved.
    virtual QCoro::Task<QList<DownloadHistoryModel>> getAll() = 0;
    // The records whose status is one of `statuses` (as a stored name reads: an unknown name
    // is pending), newest creation time first, save paths resolved. Reads only those rows.
    virtual QCoro::Task<QList<DownloadHistoryModel>> getByStatus(QList<DownloadStatus> statuses) = 0;
    virtual QCoro::Task<std::optional<DownloadHistoryModel>> getById(QString id) = 0;
    // Fails with the constraint error when the id exists.
    virtual QCoro::Task<> insert(DownloadHistoryModel record) = 0;
    // Writes every column of the record to the row with its id.
    virtual QCoro::Task<> update(DownloadHistoryModel record) = 0;
    // Writes only the given columns, plus "updated_at" = now, so concurrent writers that own
    // other columns (the download engine, folder moves) never overwrite each other.
    virtual QCoro::Task<> updateFields(QString id, DownloadHistoryChanges changes) = 0;
    virtual QCoro::Task<> deleteById(QString id) = 0;

    // Bulk forms: one transaction for all the ids, so a selection of thousands costs one
    // commit, and a kill leaves either every row or none of them changed.
    // Writes the same columns to every row of `ids` (unknown ids are skipped); each row's
    // "updated_at" is now, read once per row in the order of `ids`.
    virtual QCoro::Task<> updateFieldsOf(QList<QString> ids, DownloadHistoryChanges changes) = 0;
    // Deletes the rows of `ids` and answers the records they held (save paths resolved), in
    // the order of `ids`; unknown ids are skipped. Files are not touched here.
    virtual QCoro::Task<QList<DownloadHistoryModel>> deleteByIds(QList<QString> ids) = 0;

    // Status or progress and "updated_at"; nothing else changes.
    QCoro::Task<> updateStatus(QString id, DownloadStatus status);
    QCoro::Task<> updateProgress(QString id, qint64 progress);

    // The process-wide repository; wiring uses the SQLite one, tests may install a fake.
    static DownloadHistoryRepository& instance();
    static void setInstance(std::shared_ptr<DownloadHistoryRepository> repository);
};
