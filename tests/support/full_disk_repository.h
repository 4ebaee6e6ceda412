/*
 * Wraps a real history repository and injects SQLite errors. Reads and single deletes always pass
 * through. Inserts and every kind of update check the full flag before forwarding. Bulk deletes
 * can be refused on their own flag. Each error is raised before the inner store is called, so a
 * refused write leaves the stored data unchanged.
 */
#pragma once

#include <memory>

#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/sqlite_exception.h"

// The history store of a full disk: while `full`, every write fails as SQLite reports it
// ("database or disk is full", code 13); reads still work. Wraps the real store.
class FullDiskRepository : public DownloadHistoryRepository {
public:
    explicit FullDiskRepository(std::shared_ptr<DownloadHistoryRepository> inner)
        : m_inner(std::move(inner)) {}
    bool full = false;
    bool refuseDeletes = false;  // a bulk delete fails as a whole, deleting nothing

    // Reads return the inner task directly, with no check, so they succeed even while full is set.
    QCoro::Task<QList<DownloadHistoryModel>> getAll() override { return m_inner->getAll(); }
    QCoro::Task<QList<DownloadHistoryModel>> getByStatus(QList<DownloadStatus> statuses) override {
        return m_inner->getByStatus(std::move(statuses));
    }
    QCoro::Task<std::optional<DownloadHistoryModel>> getById(QString id) override {
        return m_inner->getById(id);
    }
    QCoro::Task<> insert(DownloadHistoryModel record) override {
        // check() throws inside this coroutine, so the error reaches the caller when it awaits the
        // task, not when it calls insert.
        check();
        co_await m_inner->insert(std::move(record));
    }
    QCoro::Task<> update(DownloadHistoryModel record) override {
        check();
        co_await m_inner->update(std::move(record));
    }
    QCoro::Task<> updateFields(QString id, DownloadHistoryChanges changes) override {
        check();
        co_await m_inner->updateFields(std::move(id), std::move(changes));
    }
    // Single deletes skip check(), so removing one record still works while the disk is full.
    QCoro::Task<> deleteById(QString id) override { return m_inner->deleteById(std::move(id)); }
    QCoro::Task<> updateFieldsOf(QList<QString> ids, DownloadHistoryChanges changes) override {
        check();
        co_await m_inner->updateFieldsOf(std::move(ids), std::move(changes));
    }
    QCoro::Task<QList<DownloadHistoryModel>> deleteByIds(QList<QString> ids) override {
        if (refuseDeletes) {
            // Raised with code 10, SQLite's I/O error, which is distinct from the code 13 that
            // check() uses for a full disk.
            throw SqliteException(QStringLiteral("disk I/O error"), 10, 10);
        }
        co_return co_await m_inner->deleteByIds(std::move(ids));
    }

private:
    void check() const {
        if (full) {
            throw SqliteException(QStringLiteral("database or disk is full"), 13, 13);
        }
    }
    // Shared with the creator, who can keep reading the real store to see which writes went
    // through.
    std::shared_ptr<DownloadHistoryRepository> m_inner;
};
