#pragma once

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/history_folder_repository.h"
#include "support/fake_ffmpeg_download_service.h"

// The history database in memory: records and folders a test sets up, behind both
// repositories, and a download engine whose delete removes the record (or fails for one id).
class FakeHistoryStore {
public:
    FakeHistoryStore();
    ~FakeHistoryStore();

    // Installs the repositories and the engine as the process-wide ones.
    void install();

    QList<DownloadHistoryModel> records;
    QList<DownloadFolderModel> folders;
    QStringList deleted;                  // ids the engine deleted, in order
    std::optional<QString> failDeleteOf;  // the engine throws when asked to delete this id
    int bulkDeletes = 0;                  // the engine's deletes of many records at once
    int wholeReads = 0;                   // how often every record was read
    int failingReads = 0;                 // so many next whole reads throw (each one counted)

    // The engine, to publish download events.
    FakeFfmpegDownloadService& engine();

    static DownloadHistoryModel record(const QString& id, DownloadStatus status,
                                       std::optional<QString> folderId = std::nullopt,
                                       const QString& savePath = QString());
    static DownloadFolderModel folder(const QString& id, const QString& name);

private:
    class Records;
    class Folders;
    class Engine;
    std::shared_ptr<Records> m_records;
    std::shared_ptr<Folders> m_folders;
    std::shared_ptr<Engine> m_engine;
};
