#pragma once

#include "infrastructure/database/history_folder_repository.h"

class DatabaseHelper;

// The folder rows in the SQLite history database. The operations are not coroutines: each
// builds its statement at once and returns the database thread's task.
class SqliteHistoryFolderRepository : public HistoryFolderRepository {
public:
    explicit SqliteHistoryFolderRepository(DatabaseHelper& database) : m_database(database) {}

    QCoro::Task<QList<DownloadFolderModel>> getAllFolders() override;
    QCoro::Task<DownloadFolderModel> createFolder(QString name) override;
    QCoro::Task<> updateFolder(DownloadFolderModel folder) override;
    QCoro::Task<> deleteFolder(QString id) override;

private:
    DatabaseHelper& m_database;
};
