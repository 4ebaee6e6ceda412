/*
 * Fixtures for the history feature tests: a gate built on an async lock, repository decorators
 * that can hold or fail their next read or write, a fake engine whose deletes also remove records,
 * recording analytics and a cubit state recorder. HistoryWorld creates a database file under the
 * test environment's root and wraps the SQLite repositories in the scripted decorators. It
 * installs them, with the engine and analytics, as process-wide instances, and clears those
 * instances before closing the database. Its helpers block on repository calls through
 * TestTasks::waitFor.
 */
#include "support/history_world.h"

#include <utility>

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/database/sqlite_history_folder_repository.h"
#include "infrastructure/service/firebase_analytics_service.h"
#include "platform/core/app_exception.h"
#include "support/wait_for_task.h"

// The gate's constructor already holds the lock, so this waits for release(). It then unlocks at
// once, so each waiter takes the lock and passes it on in turn.
QCoro::Task<> Gate::pass() {
    co_await m_lock.lock();
    m_lock.unlock();
}

QCoro::Task<QList<DownloadHistoryModel>> ScriptedDownloadRepository::getAll() {
    ++m_reads;
    // The gate and the failure flag are taken and cleared before the first await. They therefore
    // apply only to the read that starts now, and a read started while this one waits sees
    // neither.
    const std::shared_ptr<Gate> gate = std::exchange(m_nextGate, nullptr);
    const bool fail = std::exchange(m_failNext, false);
    // A local copy keeps the inner repository alive across the suspension, even if this decorator
    // is destroyed in the meantime.
    const std::shared_ptr<DownloadHistoryRepository> inner = m_inner;
    QList<DownloadHistoryModel> records = co_await inner->getAll();
    // The real read has already finished here; only its answer is held until the gate opens.
    if (gate) {
        co_await gate->pass();
    }
    // The error comes after a real read, so the read still counts. For example, failNextRead()
    // followed by a load adds one to reads() and yields a "database is locked" error.
    if (fail) {
        throw AppException(QStringLiteral("database is locked"));
    }
    co_return records;
}

std::shared_ptr<Gate> ScriptedDownloadRepository::holdNextRead() {
    // Only one gate can be pending. Calling this again before the next read replaces it, and the
    // replaced gate then holds nothing.
    m_nextGate = std::make_shared<Gate>();
    return m_nextGate;
}

QCoro::Task<> ScriptedFolderRepository::updateFolder(DownloadFolderModel folder) {
    // Both update and delete consume the same flag. Whichever write comes first fails without
    // calling the inner store.
    if (std::exchange(failNextWrite, false)) {
        throw AppException(QStringLiteral("disk I/O error"));
    }
    const std::shared_ptr<HistoryFolderRepository> inner = m_inner;
    co_await inner->updateFolder(std::move(folder));
}

QCoro::Task<> ScriptedFolderRepository::deleteFolder(QString id) {
    if (std::exchange(failNextWrite, false)) {
        throw AppException(QStringLiteral("disk I/O error"));
    }
    const std::shared_ptr<HistoryFolderRepository> inner = m_inner;
    co_await inner->deleteFolder(std::move(id));
}

QCoro::Task<> HistoryFakeEngine::deleteDownload(QString id) {
    // The engine's own bookkeeping runs first. The record is then deleted through whatever
    // repository is currently installed.
    co_await FakeFfmpegDownloadService::deleteDownload(id);
    co_await DownloadHistoryRepository::instance().deleteById(id);
}

QCoro::Task<> HistoryFakeEngine::deleteDownloads(QList<QString> ids) {
    co_await FakeFfmpegDownloadService::deleteDownloads(ids);
    co_await DownloadHistoryRepository::instance().deleteByIds(std::move(ids));
}

QCoro::Task<> RecordingAnalytics::logEvent(QString name, QVariantMap parameters) {
    events.append({name, parameters});
    co_return;
}

StateRecorder::StateRecorder(HistoryCubit& cubit) {
    // The recorder is the connection's context, so recording stops when the recorder is destroyed.
    // The states list keeps every state in emission order.
    connect(&cubit, &CubitBase::stateChanged, this, [this, &cubit] { states.append(cubit.state()); });
}

// Members initialize in declaration order, so env exists before the database path is built from
// its root, and the database exists before the repositories that use it.
HistoryWorld::HistoryWorld()
    : database(std::make_unique<DatabaseHelper>(env.root() + QStringLiteral("/vanekit.db"))),
      downloads(std::make_shared<ScriptedDownloadRepository>(
          std::make_shared<SqliteDownloadHistoryRepository>(*database))),
      folders(std::make_shared<ScriptedFolderRepository>(
          std::make_shared<SqliteHistoryFolderRepository>(*database))),
      engine(std::make_shared<HistoryFakeEngine>()),
      analytics(std::make_shared<RecordingAnalytics>()) {
    // Code under test that looks these services up globally now reaches this world's fakes and
    // scripted repositories.
    DownloadHistoryRepository::setInstance(downloads);
    HistoryFolderRepository::setInstance(folders);
    FfmpegDownloadService::setInstance(engine);
    FirebaseAnalyticsService::setInstance(analytics);
}

HistoryWorld::~HistoryWorld() {
    // The global instances are cleared before the database closes, so lookups through them stop
    // before the storage goes away.
    FirebaseAnalyticsService::setInstance(nullptr);
    FfmpegDownloadService::setInstance(nullptr);
    HistoryFolderRepository::setInstance(nullptr);
    DownloadHistoryRepository::setInstance(nullptr);
    database->closeBlocking();
}

DownloadHistoryModel HistoryWorld::sampleRecord(const QString& id, qint64 offsetMs,
                                                DownloadStatus status) const {
    DownloadHistoryModel record;
    record.id = id;
    record.title = QStringLiteral("Clip ") + id;
    record.url = QStringLiteral("https://media.example/") + id + QStringLiteral(".mp4");
    record.savePath = env.root() + QStringLiteral("/") + id + QStringLiteral(".mp4");
    record.format = QStringLiteral("720p");
    record.fileSize = 1000;
    // Completed records show 100 and any other status shows 20, so unfinished downloads look
    // part-way done.
    record.progress = status == DownloadStatus::completed ? 100 : 20;
    record.status = status;
    // For example, an offset of 60000 places createdAt one minute after recordTime's fixed moment,
    // and updatedAt matches it.
    record.createdAt = recordTime(offsetMs);
    record.updatedAt = record.createdAt;
    return record;
}

DownloadHistoryModel HistoryWorld::addRecord(const QString& id, qint64 offsetMs, DownloadStatus status) {
    const DownloadHistoryModel record = sampleRecord(id, offsetMs, status);
    TestTasks::waitFor(downloads->insert(record));
    return record;
}

void HistoryWorld::addRecords(const QList<DownloadHistoryModel>& records) {
    // An empty list returns early because the column list is read from the first record.
    if (records.isEmpty()) {
        return;
    }
    // Builds one INSERT from the first record's columns and reuses it for every record, so all
    // records must map to the same columns in the same order.
    auto job = [records](SqliteConnection& db) {
        const QStringList columns = records.first().toMap().columns();
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        SqliteTransaction transaction(db);
        SqliteStatement insert =
            db.prepare(QStringLiteral("INSERT INTO download_history (") + columns.join(QStringLiteral(", ")) +
                       QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
        for (const DownloadHistoryModel& record : records) {
            insert.bindAll(record.toMap().values());
            insert.step();
            // Resetting makes the prepared statement ready for the next record's bindings.
            insert.reset();
        }
        transaction.commit();
    };
    TestTasks::waitFor(database->run(std::move(job)));
}

int HistoryWorld::storedCount() {
    // Counts rows with SQL directly, bypassing the scripted repository, so reads() and any held
    // gate stay untouched.
    auto job = [](SqliteConnection& db) {
        return db.query(QStringLiteral("SELECT COUNT(*) FROM download_history"))
            .first()
            .values()
            .value(0)
            .toInt();
    };
    return TestTasks::waitFor(database->run(std::move(job)));
}

DownloadFolderModel HistoryWorld::addFolder(const QString& name) {
    return TestTasks::waitFor(folders->createFolder(name));
}

std::optional<DownloadHistoryModel> HistoryWorld::stored(const QString& id) {
    return TestTasks::waitFor(downloads->getById(id));
}

QList<DownloadFolderModel> HistoryWorld::storedFolders() {
    return TestTasks::waitFor(folders->getAllFolders());
}

QDateTime recordTime(qint64 offsetMs) {
    // A fixed local-time base plus the offset. For example, offsets 0 and 1000 give timestamps one
    // second apart.
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime).addMSecs(offsetMs);
}

QStringList idsOf(const QList<DownloadHistoryModel>& records) {
    QStringList ids;
    for (const DownloadHistoryModel& record : records) {
        ids << record.id;
    }
    return ids;
}

QStringList namesOf(const QList<DownloadFolderModel>& folders) {
    QStringList names;
    for (const DownloadFolderModel& folder : folders) {
        names << folder.name;
    }
    return names;
}
