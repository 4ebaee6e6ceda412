#pragma once

#include <QHash>
#include <memory>

#include "infrastructure/database/download_history_repository.h"

// Keeps the narrow writes that the store refused (a full disk, a locked file) and tries them
// again with the next change, so a status the engine could not store (failed, completed) is
// not lost and the row does not stay "downloading" forever. Until then every read shows the
// unsaved values over the stored row. The failing write still throws to its caller.
class RetryingHistoryRepository : public DownloadHistoryRepository {
public:
    explicit RetryingHistoryRepository(std::shared_ptr<DownloadHistoryRepository> inner)
        : m_inner(std::move(inner)) {}

    QCoro::Task<QList<DownloadHistoryModel>> getAll() override;
    QCoro::Task<QList<DownloadHistoryModel>> getByStatus(QList<DownloadStatus> statuses) override;
    QCoro::Task<std::optional<DownloadHistoryModel>> getById(QString id) override;
    QCoro::Task<> insert(DownloadHistoryModel record) override;
    QCoro::Task<> update(DownloadHistoryModel record) override;
    QCoro::Task<> updateFields(QString id, DownloadHistoryChanges changes) override;
    QCoro::Task<> deleteById(QString id) override;
    QCoro::Task<> updateFieldsOf(QList<QString> ids, DownloadHistoryChanges changes) override;
    QCoro::Task<QList<DownloadHistoryModel>> deleteByIds(QList<QString> ids) override;

    // Ids whose changes wait for the store.
    QList<QString> unsavedIds() const { return m_unsaved.keys(); }
    // Tries the waiting changes now; false when some still wait.
    QCoro::Task<bool> flush();

    // `later` over `earlier`: fields given in `later` win.
    static DownloadHistoryChanges merged(DownloadHistoryChanges earlier, const DownloadHistoryChanges& later);
    // `changes` less the fields that `written` sets.
    static DownloadHistoryChanges without(DownloadHistoryChanges changes,
                                          const DownloadHistoryChanges& written);
    static DownloadHistoryModel applied(DownloadHistoryModel record, const DownloadHistoryChanges& changes);

private:
    std::shared_ptr<DownloadHistoryRepository> m_inner;
    QHash<QString, DownloadHistoryChanges> m_unsaved;
};
