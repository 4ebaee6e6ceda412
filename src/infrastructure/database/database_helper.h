#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>

#include "infrastructure/database/sqlite_connection.h"
#include "platform/core/app_exception.h"
#include "platform/core/queued_future.h"

// The history database: one file, opened on first use and kept open. Every statement runs on
// one database thread, in the order the calls were made; callers await the result on their
// own event loop.
class DatabaseHelper {
public:
    static constexpr const char* kFileName = "vanekit.db";

    // `path` empty: "vanekit.db" in the application's database folder, looked up at the open.
    explicit DatabaseHelper(QString path = {});
    ~DatabaseHelper();
    DatabaseHelper(const DatabaseHelper&) = delete;
    DatabaseHelper& operator=(const DatabaseHelper&) = delete;

    static DatabaseHelper& instance();

    // Where a file that SQLite could not read was moved at the last open
    // ("vanekit.db.damaged-<time>"), once: the next call answers nothing. The open then made
    // a fresh database, so downloads go on working; the user is told where the old file is.
    std::optional<QString> takeDamagedFileNotice();
    // The name a damaged file gets beside itself.
    static QString damagedFileName(const QString& path, const QDateTime& when);

    // Used by the next open (tests point the helper at a file of their own).
    void setDatabasePath(QString path) { m_path = std::move(path); }
    // The file the next open uses.
    QString databasePath() const;

    // Runs `job(connection)` on the database thread after the open and gives back its result
    // or rethrows what it threw. The first call opens the file (creating or upgrading it);
    // calls made while that open runs wait for it and share it. A failed open fails every
    // call queued behind it; the next call tries again.
    template <class Job>
    auto run(Job job) -> QCoro::Task<std::invoke_result_t<const Job&, SqliteConnection&>>;

    // Runs `job(connection)` on the database thread and waits for it; what it throws is
    // logged. Only for the process's end, when the event loop no longer runs.
    template <class Job>
    void runBlocking(Job job);

    // The open database. It belongs to the database thread: use it only inside run().
    QCoro::Task<std::shared_ptr<SqliteConnection>> database();

    // Closes the database after the statements already queued; the next use opens it again.
    QCoro::Task<> close();
    // The same, blocking until the database thread is idle (process end, tests).
    void closeBlocking();

private:
    struct Slot {
        QString path;
        std::shared_ptr<SqliteConnection> connection;  // database thread only
        std::exception_ptr openError;                  // database thread only
        std::mutex noticeMutex;
        std::optional<QString> movedAside;  // guarded by noticeMutex
    };

    template <class T>
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
        bool openFailed = false;
    };

    // Not coroutines on purpose: the job is moved into the worker before anything is awaited.
    // (g++ 12 destroys a braced or lambda temporary twice when it is passed by value straight
    // into a coroutine inside a co_await expression.)
    template <class Result, class Stored>
    QCoro::Task<Result> awaitOutcome(QFuture<Outcome<Stored>> future, std::shared_ptr<Slot> slot);
    template <class Result>
    static QCoro::Task<Result> failed(std::exception_ptr error);

    // The slot of the current open, submitting the open when there is none.
    std::shared_ptr<Slot> acquireSlot();
    void forgetFailedOpen(const std::shared_ptr<Slot>& slot);
    static void openInto(Slot& slot);
    static std::shared_ptr<SqliteConnection> openChecked(const QString& path);
    static void logBlockingFailure(const QString& error);

    QString m_path;
    QThreadPool m_pool;
    std::shared_ptr<Slot> m_slot;
};

template <class Job>
auto DatabaseHelper::run(Job job) -> QCoro::Task<std::invoke_result_t<const Job&, SqliteConnection&>> {
    using Result = std::invoke_result_t<const Job&, SqliteConnection&>;
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    std::shared_ptr<Slot> slot;
    try {
        slot = acquireSlot();
    } catch (...) {
        return failed<Result>(std::current_exception());
    }
    QFuture<Outcome<Stored>> future = QtConcurrent::run(&m_pool, [slot, job = std::move(job)] {
        Outcome<Stored> outcome;
        if (slot->openError) {
            outcome.error = slot->openError;
            outcome.openFailed = true;
            return outcome;
        }
        try {
            if (!slot->connection) {
                throw AppException(QStringLiteral("The database is closed"));
            }
            if constexpr (std::is_void_v<Result>) {
                job(*slot->connection);
                outcome.value.emplace();
            } else {
                outcome.value.emplace(job(*slot->connection));
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    return awaitOutcome<Result>(std::move(future), std::move(slot));
}

template <class Result, class Stored>
QCoro::Task<Result> DatabaseHelper::awaitOutcome(QFuture<Outcome<Stored>> future,
                                                 std::shared_ptr<Slot> slot) {
    Outcome<Stored> outcome = co_await QueuedFuture<Outcome<Stored>>(std::move(future));
    if (outcome.error) {
        if (outcome.openFailed) {
            forgetFailedOpen(slot);
        }
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<Result>) {
        co_return std::move(*outcome.value);
    }
}

template <class Result>
QCoro::Task<Result> DatabaseHelper::failed(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_await std::suspend_never{};  // makes this a coroutine: the error reaches the awaiter
}

template <class Job>
void DatabaseHelper::runBlocking(Job job) {
    std::shared_ptr<Slot> slot = acquireSlot();
    QFuture<void> done = QtConcurrent::run(&m_pool, [slot, job = std::move(job)] {
        try {
            if (!slot->connection) {
                throw AppException(QStringLiteral("The database is not open"));
            }
            job(*slot->connection);
        } catch (...) {
            logBlockingFailure(describeCurrentException());
        }
    });
    done.waitForFinished();
}
