/*
 * Keeps the history database in memory for tests. Three nested classes implement the record
 * repository, the folder repository and the download engine, and each reads and changes the public
 * lists and counters of the FakeHistoryStore it was built with. install() makes them the
 * process-wide instances, so app code then works on those fields directly: a test fills records
 * and folders first and afterwards checks deleted, bulkDeletes and wholeReads. The nested objects
 * keep only a raw pointer to the store, so they may be called only while the store lives.
 */
#include "fake_history_store.h"

#include "platform/core/app_exception.h"

class FakeHistoryStore::Records : public DownloadHistoryRepository {
public:
    explicit Records(FakeHistoryStore* store) : m_store(store) {}
    // Copies first: g++ 12 moves from an lvalue given straight to co_return.
    QCoro::Task<QList<DownloadHistoryModel>> getAll() override {
        // The count goes up before the failure check, so reads that throw are counted too. For
        // example, failingReads = 2 gives three counted reads: the first two throw and the third
        // returns the records.
        ++m_store->wholeReads;
        if (m_store->failingReads > 0) {
            --m_store->failingReads;
            throw AppException(QStringLiteral("database is locked"));
        }
        QList<DownloadHistoryModel> all = m_store->records;
        co_return all;
    }
    // The result keeps the store's order, and an empty status list finds nothing.
    QCoro::Task<QList<DownloadHistoryModel>> getByStatus(QList<DownloadStatus> statuses) override {
        QList<DownloadHistoryModel> found;
        for (const auto& r : m_store->records) {
            if (statuses.contains(r.status)) {
                found << r;
            }
        }
        co_return found;
    }
    // The loop does not stop at the first match, so with duplicate ids the last one wins. An
    // unknown id gives nullopt.
    QCoro::Task<std::optional<DownloadHistoryModel>> getById(QString id) override {
        std::optional<DownloadHistoryModel> found;
        for (const auto& r : m_store->records) {
            if (r.id == id) {
                found = r;
            }
        }
        co_return found;
    }
    QCoro::Task<> insert(DownloadHistoryModel record) override {
        // The new record goes in front of every existing one, and duplicate ids are not checked.
        m_store->records.prepend(record);
        co_return;
    }
    QCoro::Task<> update(DownloadHistoryModel record) override {
        // This replaces every record with the same id. An unknown id changes nothing and adds no
        // record.
        for (auto& r : m_store->records) {
            if (r.id == record.id) {
                r = record;
            }
        }
        co_return;
    }
    // Only the fields whose optionals are set are overwritten, and this is done on every record
    // with that id. A change with nothing set leaves the record as it was.
    QCoro::Task<> updateFields(QString id, DownloadHistoryChanges changes) override {
        for (auto& r : m_store->records) {
            if (r.id != id) {
                continue;
            }
            if (changes.folderId) {
                r.folderId = *changes.folderId;
            }
            if (changes.savePath) {
                r.savePath = *changes.savePath;
            }
            if (changes.format) {
                r.format = *changes.format;
            }
            if (changes.fileSize) {
                r.fileSize = *changes.fileSize;
            }
            if (changes.duration) {
                r.duration = *changes.duration;
            }
            if (changes.status) {
                r.status = *changes.status;
            }
        }
        co_return;
    }
    QCoro::Task<> deleteById(QString id) override {
        // Every record with the id is removed and a missing id does nothing. Unlike the engine's
        // delete, this leaves deleted untouched.
        m_store->records.removeIf([&id](const DownloadHistoryModel& r) { return r.id == id; });
        co_return;
    }
    // Each id is applied in turn through updateFields. The co_await makes this a coroutine, so no
    // co_return is needed.
    QCoro::Task<> updateFieldsOf(QList<QString> ids, DownloadHistoryChanges changes) override {
        for (const QString& id : std::as_const(ids)) {
            co_await updateFields(id, changes);
        }
    }
    // Matches are copied before they are removed, in the order of ids. An id given twice is
    // returned only once, because the second pass finds nothing left.
    QCoro::Task<QList<DownloadHistoryModel>> deleteByIds(QList<QString> ids) override {
        QList<DownloadHistoryModel> removed;
        for (const QString& id : std::as_const(ids)) {
            for (const auto& r : std::as_const(m_store->records)) {
                if (r.id == id) {
                    removed << r;
                }
            }
            m_store->records.removeIf([&id](const DownloadHistoryModel& r) { return r.id == id; });
        }
        co_return removed;
    }

private:
    FakeHistoryStore* m_store;
};

class FakeHistoryStore::Folders : public HistoryFolderRepository {
public:
    explicit Folders(FakeHistoryStore* store) : m_store(store) {}
    // Returns a copy, like getAll.
    QCoro::Task<QList<DownloadFolderModel>> getAllFolders() override {
        QList<DownloadFolderModel> all = m_store->folders;
        co_return all;
    }
    // The number in the id follows the list's size rather than a counter. With f1 and f2 present,
    // the new folder becomes "folder-3".
    QCoro::Task<DownloadFolderModel> createFolder(QString name) override {
        DownloadFolderModel folder =
            FakeHistoryStore::folder(QStringLiteral("folder-%1").arg(m_store->folders.size() + 1), name);
        m_store->folders << folder;
        co_return folder;
    }
    // Replaces the folder with the same id. An unknown id is ignored.
    QCoro::Task<> updateFolder(DownloadFolderModel folder) override {
        for (auto& f : m_store->folders) {
            if (f.id == folder.id) {
                f = folder;
            }
        }
        co_return;
    }
    // Records keep their folderId, since only the folder list changes.
    QCoro::Task<> deleteFolder(QString id) override {
        m_store->folders.removeIf([&id](const DownloadFolderModel& f) { return f.id == id; });
        co_return;
    }

private:
    FakeHistoryStore* m_store;
};

class FakeHistoryStore::Engine : public FakeFfmpegDownloadService {
public:
    explicit Engine(FakeHistoryStore* store) : m_store(store) {}
    // The throw comes before anything is recorded, so a failed delete leaves deleted and records
    // unchanged.
    QCoro::Task<> deleteDownload(QString id) override {
        if (m_store->failDeleteOf == id) {
            throw AppException(QStringLiteral("cannot delete ") + id);
        }
        m_store->deleted << id;
        m_store->records.removeIf([&id](const DownloadHistoryModel& r) { return r.id == id; });
        co_return;
    }
    // One transaction: an id that cannot be deleted keeps every record.
    QCoro::Task<> deleteDownloads(QList<QString> ids) override {
        // The check runs before any change, so bulkDeletes and deleted also stay as they were. A
        // successful call counts as one bulk delete, however many ids it has.
        if (m_store->failDeleteOf && ids.contains(*m_store->failDeleteOf)) {
            throw AppException(QStringLiteral("cannot delete ") + *m_store->failDeleteOf);
        }
        ++m_store->bulkDeletes;
        for (const QString& id : std::as_const(ids)) {
            m_store->deleted << id;
            m_store->records.removeIf([&id](const DownloadHistoryModel& r) { return r.id == id; });
        }
        co_return;
    }

private:
    FakeHistoryStore* m_store;
};

// Each nested object gets this store, which is the one they all share.
FakeHistoryStore::FakeHistoryStore()
    : m_records(std::make_shared<Records>(this)),
      m_folders(std::make_shared<Folders>(this)),
      m_engine(std::make_shared<Engine>(this)) {}

FakeHistoryStore::~FakeHistoryStore() = default;

// A later call, on this store or another, replaces these process-wide instances.
void FakeHistoryStore::install() {
    DownloadHistoryRepository::setInstance(m_records);
    HistoryFolderRepository::setInstance(m_folders);
    FfmpegDownloadService::setInstance(m_engine);
}

// Returned as the fake service type so tests can publish download events through it.
FakeFfmpegDownloadService& FakeHistoryStore::engine() {
    return *m_engine;
}

// createdAt is the id read as milliseconds since the epoch, so "1700000005000" gives that instant
// and an id that is not a number gives 0. progress is 100 for completed and 40 for any other
// status.
DownloadHistoryModel FakeHistoryStore::record(const QString& id, DownloadStatus status,
                                              std::optional<QString> folderId, const QString& savePath) {
    DownloadHistoryModel r;
    r.id = id;
    r.title = QStringLiteral("Clip ") + id;
    r.url = QStringLiteral("https://cdn.example.com/") + id;
    r.savePath = savePath.isEmpty() ? QStringLiteral("/tmp/klipvane-test/clip") + id + QStringLiteral(".mp4")
                                    : savePath;
    r.format = QStringLiteral("720p");
    r.status = status;
    r.progress = status == DownloadStatus::completed ? 100 : 40;
    r.createdAt = QDateTime::fromMSecsSinceEpoch(id.toLongLong());
    r.updatedAt = r.createdAt;
    r.folderId = std::move(folderId);
    return r;
}

// Every folder gets the epoch as its time and 0 for the last field.
DownloadFolderModel FakeHistoryStore::folder(const QString& id, const QString& name) {
    return DownloadFolderModel{id, name, QDateTime::fromMSecsSinceEpoch(0), 0};
}
