#pragma once

#include "infrastructure/database/download_history_repository.h"

class DatabaseHelper;

// The download rows in the SQLite history database. The operations are not coroutines: each
// builds its statement at once and returns the database thread's task.
class SqliteDownloadHistoryRepository : public DownloadHistoryRepository {
public:
    explicit SqliteDownloadHistoryRepository(DatabaseHelper& database) : m_database(database) {}

    QCoro::Task<QList<DownloadHistoryModel>> getAll() override;
    QCoro::Task<QList<DownloadHistoryModel>> getByStatus(QList<DownloadStatus> statuses) override;
    QCoro::Task<std::optional<DownloadHistoryModel>> getById(QString id) override;
    QCoro::Task<> insert(DownloadHistoryModel record) override;
    QCoro::Task<> update(DownloadHistoryModel record) override;
    QCoro::Task<> updateFields(QString id, DownloadHistoryChanges changes) override;
    QCoro::Task<> deleteById(QString id) override;
    QCoro::Task<> updateFieldsOf(QList<QString> ids, DownloadHistoryChanges changes) override;
    QCoro::Task<QList<DownloadHistoryModel>> deleteByIds(QList<QString> ids) override;

    // Marks the records that still claim to run as failed, waiting for the write: the
    // application is leaving and its event loop no longer runs.
    static void markFailedBeforeExit(DatabaseHelper& database, const QList<QString>& ids);

private:
    QCoro::Task<> execute(QString sql, QVariantList values);

    DatabaseHelper& m_database;
};
