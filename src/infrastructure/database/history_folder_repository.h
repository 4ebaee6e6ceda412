#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "infrastructure/database/download_folder_model.h"

// The user folders of the history database. Errors propagate to the caller.
class HistoryFolderRepository {
public:
    virtual ~HistoryFolderRepository() = default;

    // Every folder by order index, then creation time (oldest first).
    virtual QCoro::Task<QList<DownloadFolderModel>> getAllFolders() = 0;
    // A new folder (UUID v4 id, the name as given, created now, order index 0), stored.
    virtual QCoro::Task<DownloadFolderModel> createFolder(QString name) = 0;
    // Writes all four columns to the row with the folder's id.
    virtual QCoro::Task<> updateFolder(DownloadFolderModel folder) = 0;
    // Takes the folder's downloads out of it (they stay) and removes the folder, in one
    // transaction.
    virtual QCoro::Task<> deleteFolder(QString id) = 0;

    static HistoryFolderRepository& instance();
    static void setInstance(std::shared_ptr<HistoryFolderRepository> repository);
};
