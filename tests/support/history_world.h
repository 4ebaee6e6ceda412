#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "features/history/presentation/cubit/history_cubit.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/history_folder_repository.h"
#include "infrastructure/service/analytics_service.h"
#include "platform/core/async_lock.h"
#include "support/fake_ffmpeg_download_service.h"
#include "support/test_environment.h"

class DatabaseHelper;

// A held step of a test: whoever awaits it waits until release().
class Gate {
public:
    Gate() { m_lock.tryLock(); }
    QCoro::Task<> pass();
    void release() { m_lock.unlock(); }

private:
    AsyncLock m_lock;
};

// The SQLite download repository with knobs: count the reads, hold the result of the next
// read until a gate opens, or make the next read fail.
class ScriptedDownloadRepository : public DownloadHistoryRepository {
public:
    explicit ScriptedDownloadRepository(std::shared_ptr<DownloadHistoryRepository> inner)
        : m_inner(std::move(inner)) {}

    QCoro::Task<QList<DownloadHistoryModel>> getAll() override;
    QCoro::Task<QList<DownloadHistoryModel>> getByStatus(QList<DownloadStatus> statuses) override {
        return m_inner->getByStatus(std::move(statuses));
    }
    QCoro::Task<std::optional<DownloadHistoryModel>> getById(QString id) override {
        return m_inner->getById(id);
    }
    QCoro::Task<> insert(DownloadHistoryModel record) override { return m_inner->insert(std::move(record)); }
    QCoro::Task<> update(DownloadHistoryModel record) override { return m_inner->update(std::move(record)); }
    QCoro::Task<> updateFields(QString id, DownloadHistoryChanges changes) override {
        return m_inner->updateFields(std::move(id), std::move(changes));
    }
    QCoro::Task<> deleteById(QString id) override { return m_inner->deleteById(std::move(id)); }
    QCoro::Task<> updateFieldsOf(QList<QString> ids, DownloadHistoryChanges changes) override {
        return m_inner->updateFieldsOf(std::move(ids), std::move(changes));
    }
    QCoro::Task<QList<DownloadHistoryModel>> deleteByIds(QList<QString> ids) override {
        return m_inner->deleteByIds(std::move(ids));
    }

    // The next read takes place at once but answers only when the gate opens.
    std::shared_ptr<Gate> holdNextRead();
    void failNextRead() { m_failNext = true; }
    int reads() const { return m_reads; }

private:
    std::shared_ptr<DownloadHistoryRepository> m_inner;
    std::shared_ptr<Gate> m_nextGate;
    bool m_failNext = false;
    int m_reads = 0;
};

// The SQLite folder repository whose next delete or update can be made to fail.
class ScriptedFolderRepository : public HistoryFolderRepository {
public:
    explicit ScriptedFolderRepository(std::shared_ptr<HistoryFolderRepository> inner)
        : m_inner(std::move(inner)) {}

    QCoro::Task<QList<DownloadFolderModel>> getAllFolders() override { return m_inner->getAllFolders(); }
    QCoro::Task<DownloadFolderModel> createFolder(QString name) override {
        return m_inner->createFolder(std::move(name));
    }
    QCoro::Task<> updateFolder(DownloadFolderModel folder) override;
    QCoro::Task<> deleteFolder(QString id) override;

    bool failNextWrite = false;

private:
    std::shared_ptr<HistoryFolderRepository> m_inner;
};

// A fake engine whose delete removes the record, as the real one does.
class HistoryFakeEngine : public FakeFfmpegDownloadService {
public:
    QCoro::Task<> deleteDownload(QString id) override;
    QCoro::Task<> deleteDownloads(QList<QString> ids) override;
};

// Keeps every analytics event.
class RecordingAnalytics : public AnalyticsService {
public:
    QCoro::Task<> logEvent(QString name, QVariantMap parameters = {}) override;
    QList<QPair<QString, QVariantMap>> events;
};

// Records every state a cubit delivers.
class StateRecorder : public QObject {
public:
    explicit StateRecorder(HistoryCubit& cubit);
    QList<HistoryState> states;
};

// One test's world: an isolated home, a temporary history database behind the process-wide
// repositories, a fake engine and a recording analytics service.
class HistoryWorld {
public:
    HistoryWorld();
    ~HistoryWorld();

    // A record created `offsetMs` after a fixed moment (so a larger offset lists first), its
    // file in the test's folder.
    DownloadHistoryModel sampleRecord(const QString& id, qint64 offsetMs,
                                      DownloadStatus status = DownloadStatus::completed) const;
    // Stores sampleRecord(id, offsetMs, status).
    DownloadHistoryModel addRecord(const QString& id, qint64 offsetMs,
                                   DownloadStatus status = DownloadStatus::completed);
    // Stores many records in one transaction (a long history in a moment).
    void addRecords(const QList<DownloadHistoryModel>& records);
    // How many rows the database holds, read straight from it.
    int storedCount();
    DownloadFolderModel addFolder(const QString& name);
    std::optional<DownloadHistoryModel> stored(const QString& id);
    QList<DownloadFolderModel> storedFolders();

    TestEnvironment env;
    std::unique_ptr<DatabaseHelper> database;
    std::shared_ptr<ScriptedDownloadRepository> downloads;
    std::shared_ptr<ScriptedFolderRepository> folders;
    std::shared_ptr<HistoryFakeEngine> engine;
    std::shared_ptr<RecordingAnalytics> analytics;
};

QDateTime recordTime(qint64 offsetMs);
QStringList idsOf(const QList<DownloadHistoryModel>& records);
QStringList namesOf(const QList<DownloadFolderModel>& folders);
