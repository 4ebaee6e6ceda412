#include "infrastructure/database/database_helper.h"

#include <QDir>
#include <QFile>

#include "infrastructure/database/database_schema.h"
#include "infrastructure/database/sqlite_exception.h"
#include "platform/logging/logger.h"
#include "platform/paths/app_paths.h"

DatabaseHelper::DatabaseHelper(QString path) : m_path(std::move(path)) {
    // One thread, kept for the life of the helper: statements run strictly in call order.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

DatabaseHelper::~DatabaseHelper() {
    closeBlocking();
}

DatabaseHelper& DatabaseHelper::instance() {
    static DatabaseHelper helper;
    return helper;
}

QString DatabaseHelper::databasePath() const {
    if (!m_path.isEmpty()) {
        return m_path;
    }
    return AppPaths::databaseDir() + QLatin1Char('/') + QLatin1String(kFileName);
}

std::shared_ptr<DatabaseHelper::Slot> DatabaseHelper::acquireSlot() {
    if (!m_slot) {
        auto slot = std::make_shared<Slot>();
        slot->path = databasePath();
        m_slot = slot;
        // Queued first: every statement submitted after it finds the file open.
        (void)QtConcurrent::run(&m_pool, [slot] { openInto(*slot); });
    }
    return m_slot;
}

namespace {
// SQLite's codes for a file that is not a database or whose pages are damaged.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

bool isDamage(const SqliteException& error) {
    const int code = error.code() & 0xff;
    return code == kSqliteCorrupt || code == kSqliteNotADatabase;
}
}  // namespace

QString DatabaseHelper::damagedFileName(const QString& path, const QDateTime& when) {
    return path + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

std::optional<QString> DatabaseHelper::takeDamagedFileNotice() {
    if (!m_slot) {
        return std::nullopt;
    }
    std::lock_guard lock(m_slot->noticeMutex);
    return std::exchange(m_slot->movedAside, std::nullopt);
}

std::shared_ptr<SqliteConnection> DatabaseHelper::openChecked(const QString& path) {
    std::shared_ptr<SqliteConnection> connection = SqliteConnection::open(path);
    // Write-ahead log with NORMAL sync: a commit appends to the log instead of syncing the
    // file twice (tens of milliseconds here), so progress writes never hold reads back. A
    // power cut may lose the last commits but never damages the file.
    connection->execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    connection->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // A small page cache: the check below and every whole read would otherwise keep up to
    // 2 MB of pages for the process's life, more the longer the history. The system caches
    // the file anyway, so reads lose almost nothing.
    connection->execute(QStringLiteral("PRAGMA cache_size = -256"));
    // A truncated or overwritten file may still open; reading every page once finds it (a
    // history database is small, this takes milliseconds).
    const QList<SqlRow> check = connection->query(QStringLiteral("PRAGMA quick_check(1)"));
    const QString verdict = check.isEmpty() ? QString() : check.first().values().value(0).toString();
    if (verdict != QLatin1String("ok")) {
        throw SqliteException(QStringLiteral("database disk image is malformed (") + verdict + u')',
                              kSqliteCorrupt, kSqliteCorrupt);
    }
    return connection;
}

void DatabaseHelper::openInto(Slot& slot) {
    try {
        std::shared_ptr<SqliteConnection> connection;
        try {
            connection = openChecked(slot.path);
        } catch (const SqliteException& error) {
            if (!isDamage(error)) {
                throw;
            }
            // Never deleted: moved aside, with its log files, and a fresh file takes its place.
            const QString aside = damagedFileName(slot.path, QDateTime::currentDateTime());
            Logger::error(QStringLiteral("❌ [Database] ") + slot.path + QStringLiteral(" cannot be read (") +
                          error.message() + QStringLiteral("); moved to ") + aside);
            if (!QFile::rename(slot.path, aside)) {
                throw;
            }
            for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                if (QFile::exists(slot.path + suffix)) {
                    QFile::rename(slot.path + suffix, aside + suffix);
                }
            }
            connection = openChecked(slot.path);
            std::lock_guard lock(slot.noticeMutex);
            slot.movedAside = aside;
        }
        const int version = DatabaseSchema::prepare(*connection);
        slot.connection = std::move(connection);
        Logger::debug(QStringLiteral("🗄️ [Database] Opened ") + slot.path +
                      QStringLiteral(" (version ") + QString::number(version) + QStringLiteral(")"));
    } catch (...) {
        slot.openError = std::current_exception();
        Logger::error(QStringLiteral("❌ [Database] Cannot open ") + slot.path + QStringLiteral(": ") +
                      describeCurrentException());
    }
}

void DatabaseHelper::logBlockingFailure(const QString& error) {
    Logger::error(QStringLiteral("❌ [Database] ") + error);
}

void DatabaseHelper::forgetFailedOpen(const std::shared_ptr<Slot>& slot) {
    if (m_slot == slot) {
        m_slot.reset();
    }
}

QCoro::Task<std::shared_ptr<SqliteConnection>> DatabaseHelper::database() {
    std::shared_ptr<Slot> slot = acquireSlot();
    auto nothing = [](SqliteConnection&) {};
    co_await run(std::move(nothing));
    co_return slot->connection;
}

QCoro::Task<> DatabaseHelper::close() {
    std::shared_ptr<Slot> slot = std::exchange(m_slot, nullptr);
    if (!slot) {
        co_return;
    }
    // Named first: g++ 12 destroys a lambda temporary of a co_await expression twice.
    auto release = [slot] { slot->connection.reset(); };
    QFuture<void> closed = QtConcurrent::run(&m_pool, std::move(release));
    co_await QueuedFuture<void>(std::move(closed));
}

void DatabaseHelper::closeBlocking() {
    std::shared_ptr<Slot> slot = std::exchange(m_slot, nullptr);
    m_pool.waitForDone();
    if (slot) {
        slot->connection.reset();
    }
}
