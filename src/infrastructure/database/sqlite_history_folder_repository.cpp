/*
 * Reads and writes folder rows in download_folders, each operation handing one job to the database
 * helper. Folders are read ordered by order_index and then created_at. deleteFolder also clears
 * history rows' folder_id in the same transaction, so no record is left pointing at a deleted
 * folder.
 */
#include "infrastructure/database/sqlite_history_folder_repository.h"

#include "infrastructure/database/database_helper.h"
#include "platform/core/clock.h"
#include "platform/core/crypto.h"

// Each operation prepares its statement here and hands one job to the database thread.

QCoro::Task<QList<DownloadFolderModel>> SqliteHistoryFolderRepository::getAllFolders() {
    auto job = [](SqliteConnection& db) {
        SqliteStatement statement = db.prepare(
            QStringLiteral("SELECT * FROM download_folders ORDER BY order_index ASC, created_at ASC"));
        QList<DownloadFolderModel> folders;
        while (statement.step()) {
            folders.append(DownloadFolderModel::fromMap(statement.row()));
        }
        return folders;
    };
    return m_database.run(std::move(job));
}

QCoro::Task<DownloadFolderModel> SqliteHistoryFolderRepository::createFolder(QString name) {
    // A new folder gets a fresh id, the current time and order_index 0. The job returns this same
    // value, so the caller gets it without reading it back.
    DownloadFolderModel folder{Crypto::uuidV4(), std::move(name), Clock::now(), 0};
    // The values are bound in toMap's order, which must match the column list id, name,
    // created_at, order_index.
    auto job = [folder, values = folder.toMap().values()](SqliteConnection& db) {
        db.execute(QStringLiteral("INSERT INTO download_folders (id, name, created_at, order_index) "
                                  "VALUES (?, ?, ?, ?)"),
                   values);
        return folder;
    };
    return m_database.run(std::move(job));
}

QCoro::Task<> SqliteHistoryFolderRepository::updateFolder(DownloadFolderModel folder) {
    QVariantList values = folder.toMap().values();
    // The id is bound twice: once to SET id = ? and again, last, to the WHERE clause.
    values.append(folder.id);
    auto job = [values = std::move(values)](SqliteConnection& db) {
        db.execute(
            QStringLiteral("UPDATE download_folders SET id = ?, name = ?, created_at = ?, order_index = ? "
                           "WHERE id = ?"),
            values);
    };
    return m_database.run(std::move(job));
}

QCoro::Task<> SqliteHistoryFolderRepository::deleteFolder(QString id) {
    auto job = [id = std::move(id)](SqliteConnection& db) {
        // Both statements commit together; if either throws, the history rows keep their folder
        // ids.
        SqliteTransaction transaction(db);
        db.execute(QStringLiteral("UPDATE download_history SET folder_id = NULL WHERE folder_id = ?"), {id});
        db.execute(QStringLiteral("DELETE FROM download_folders WHERE id = ?"), {id});
        transaction.commit();
    };
    return m_database.run(std::move(job));
}
