/*
 * Stores and reads download records in the download_history table. Most public operations build
 * their SQL and bound values on the calling thread and hand a lambda to the database helper, whose
 * task runs it against the connection. Reads go through readNewestFirst and readRecord, which turn
 * rows into models and resolve stored save paths. Writes go through storedRow or changedColumns,
 * which turn save paths back into their stored form. Operations over several ids reuse one
 * prepared statement inside one transaction, binding, stepping and resetting it for each id.
 * markFailedBeforeExit is the one path that blocks, for use when the event loop no longer runs.
 */
#include "infrastructure/database/sqlite_download_history_repository.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/date_time_text.h"
#include "infrastructure/database/download_storage_path_resolver.h"
#include "infrastructure/database/history_columns.h"
#include "platform/core/clock.h"

using namespace HistoryColumns;

namespace {
// Builds a record from the current row of a query, with the stored save path resolved.
DownloadHistoryModel readRecord(const SqliteRowView& row, QString* createdAtText = nullptr) {
    DownloadHistoryModel record = DownloadHistoryModel::fromRow(row, createdAtText);
    // The stored save path is turned back into a current path; this is the reverse of
    // toStoredPathNow in storedRow and changedColumns.
    record.savePath = DownloadStoragePathResolver::resolveNow(record.savePath);
    return record;
}

// Every row the statement yields, newest first by the stored "created_at" text. Sorted here
// rather than by ORDER BY: SQLite's sorter copies every whole row and took about a third of a
// long read. Text order of the valid (ASCII) date-time texts is the same in both; equal texts
// keep table order.
QList<DownloadHistoryModel> readNewestFirst(SqliteStatement& statement) {
    // The view is built once, before the loop, and serves every row: it reads whatever row the
    // statement is currently on.
    const SqliteRowView row(statement);
    QList<DownloadHistoryModel> records;
    QStringList createdAt;
    while (statement.step()) {
        QString text;
        records.append(readRecord(row, &text));
        createdAt.append(std::move(text));
    }
    // Sorting indices instead of records moves each record only once. Example: created_at texts
    // "B", "A", "B" at 0, 1, 2 give the order 0, 2, 1, because the stable sort keeps 0 before 2.
    std::vector<qsizetype> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&createdAt](qsizetype a, qsizetype b) { return createdAt[a] > createdAt[b]; });
    QList<DownloadHistoryModel> newestFirst;
    newestFirst.reserve(records.size());
    // Each index appears exactly once in order, so no record is read after it has been moved from.
    for (const qsizetype index : order) {
        newestFirst.append(std::move(records[index]));
    }
    return newestFirst;
}

SqlRow storedRow(const DownloadHistoryModel& record) {
    SqlRow row = record.toMap();
    // The resolved path from toMap is replaced with its stored form, so the table never keeps a
    // resolved path.
    row.set(kSavePath, DownloadStoragePathResolver::toStoredPathNow(record.savePath));
    return row;
}

// The columns a narrow update writes, without the change time.
SqlRow changedColumns(const DownloadHistoryChanges& changes) {
    // Only the fields set in changes become columns. Empty changes give an empty row, and both
    // callers then add updated_at so the SET list is never empty.
    SqlRow row;
    if (changes.status) {
        row.append(kStatus, downloadStatusName(*changes.status));
    }
    if (changes.progress) {
        row.append(kProgress, *changes.progress);
    }
    if (changes.fileSize) {
        row.append(kFileSize, *changes.fileSize);
    }
    if (changes.url) {
        row.append(kUrl, *changes.url);
    }
    if (changes.savePath) {
        row.append(kSavePath, DownloadStoragePathResolver::toStoredPathNow(*changes.savePath));
    }
    if (changes.format) {
        row.append(kFormat, *changes.format);
    }
    if (changes.duration) {
        row.append(kDuration, *changes.duration);
    }
    if (changes.folderId) {
        // An outer value that is set means the folder changes. An empty inner value binds an
        // invalid QVariant, which is NULL, and so clears the folder.
        row.append(kFolderId, *changes.folderId ? QVariant(**changes.folderId) : QVariant());
    }
    return row;
}

// "a = ?, b = ?" over column names of our own (never outside text).
QString assignments(const QStringList& columns) {
    QStringList parts;
    parts.reserve(columns.size());
    for (const QString& column : columns) {
        // Column names are spliced into the SQL text unescaped, so only the HistoryColumns
        // constants may reach here.
        parts.append(column + QStringLiteral(" = ?"));
    }
    return parts.join(QStringLiteral(", "));
}
}  // namespace

// Each operation prepares its statement here and hands one job to the database thread.

QCoro::Task<QList<DownloadHistoryModel>> SqliteDownloadHistoryRepository::getAll() {
    auto job = [](SqliteConnection& db) {
        // There is no ORDER BY; readNewestFirst does the ordering.
        SqliteStatement statement = db.prepare(QStringLiteral("SELECT * FROM download_history"));
        return readNewestFirst(statement);
    };
    return m_database.run(std::move(job));
}

QCoro::Task<QList<DownloadHistoryModel>> SqliteDownloadHistoryRepository::getByStatus(
    QList<DownloadStatus> statuses) {
    // The stored names that read as one of the statuses. An unknown name reads as pending, so
    // with pending asked for the rows are those that do not name one of the others.
    constexpr DownloadStatus kAll[] = {DownloadStatus::pending, DownloadStatus::downloading,
                                       DownloadStatus::paused,  DownloadStatus::completed,
                                       DownloadStatus::failed,  DownloadStatus::canceled};
    // The names are the non-pending statuses whose membership differs from withPending. Example:
    // {completed, failed} gives status IN (?, ?). {pending, paused} gives NOT IN with downloading,
    // completed, failed and canceled. An empty list gives WHERE 0, and all six give WHERE 1.
    const bool withPending = statuses.contains(DownloadStatus::pending);
    QVariantList names;
    for (const DownloadStatus status : kAll) {
        if (status != DownloadStatus::pending && statuses.contains(status) != withPending) {
            names.append(downloadStatusName(status));
        }
    }
    QStringList marks;
    marks.fill(QStringLiteral("?"), names.size());
    const QString list = marks.join(QStringLiteral(", "));
    QString sql = QStringLiteral("SELECT * FROM download_history WHERE ");
    if (names.isEmpty()) {
        sql += withPending ? QStringLiteral("1") : QStringLiteral("0");
    } else if (!withPending) {
        sql += QStringLiteral("status IN (") + list + u')';
    } else {
        // IS NULL is needed because NOT IN on a NULL status is NULL, which would drop rows that
        // read as pending.
        sql += QStringLiteral("(status IS NULL OR status NOT IN (") + list + QStringLiteral("))");
    }
    auto job = [sql = std::move(sql), names = std::move(names)](SqliteConnection& db) {
        SqliteStatement statement = db.prepare(sql);
        statement.bindAll(names);
        return readNewestFirst(statement);
    };
    return m_database.run(std::move(job));
}

QCoro::Task<std::optional<DownloadHistoryModel>> SqliteDownloadHistoryRepository::getById(QString id) {
    auto job = [id = std::move(id)](SqliteConnection& db) -> std::optional<DownloadHistoryModel> {
        SqliteStatement statement = db.prepare(QStringLiteral("SELECT * FROM download_history WHERE id = ?"));
        statement.bind(1, id);
        // If no row matches, the result is nullopt; only the first row is read.
        if (!statement.step()) {
            return std::nullopt;
        }
        return readRecord(SqliteRowView(statement));
    };
    return m_database.run(std::move(job));
}

QCoro::Task<> SqliteDownloadHistoryRepository::insert(DownloadHistoryModel record) {
    const SqlRow row = storedRow(record);
    const QStringList columns = row.columns();
    QStringList marks;
    // The columns and placeholders come from the same row, so the nth column pairs with the nth
    // value.
    marks.fill(QStringLiteral("?"), columns.size());
    const QString sql = QStringLiteral("INSERT INTO download_history (") +
                        columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    return execute(sql, row.values());
}

QCoro::Task<> SqliteDownloadHistoryRepository::update(DownloadHistoryModel record) {
    const SqlRow row = storedRow(record);
    QVariantList values = row.values();
    // The id goes last to fill the WHERE placeholder after all the SET values; SET also rewrites
    // id itself with that same value.
    values.append(record.id);
    return execute(QStringLiteral("UPDATE download_history SET ") + assignments(row.columns()) +
                       QStringLiteral(" WHERE id = ?"),
                   values);
}

QCoro::Task<> SqliteDownloadHistoryRepository::updateFields(QString id, DownloadHistoryChanges changes) {
    SqlRow row = changedColumns(changes);
    // updated_at is always written, even when changes set nothing else.
    row.append(kUpdatedAt, DateTimeText::format(Clock::now()));
    QVariantList values = row.values();
    values.append(id);
    return execute(QStringLiteral("UPDATE download_history SET ") + assignments(row.columns()) +
                       QStringLiteral(" WHERE id = ?"),
                   values);
}

QCoro::Task<> SqliteDownloadHistoryRepository::updateFieldsOf(QList<QString> ids,
                                                              DownloadHistoryChanges changes) {
    const SqlRow row = changedColumns(changes);
    QStringList columns = row.columns();
    columns.append(kUpdatedAt);
    const QString sql = QStringLiteral("UPDATE download_history SET ") + assignments(columns) +
                        QStringLiteral(" WHERE id = ?");
    // The change times are read here, on the thread that reads the clock for every other write.
    QVariantList times;
    times.reserve(ids.size());
    // Each id gets its own clock read, so the times within one batch may differ.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        times.append(DateTimeText::format(Clock::now()));
    }
    auto job = [sql, values = row.values(), ids = std::move(ids),
                times = std::move(times)](SqliteConnection& db) {
        SqliteTransaction transaction(db);
        SqliteStatement statement = db.prepare(sql);
        // Placeholders 1 to n take the change values, n+1 takes updated_at and n+2 takes the id.
        // Example: status and progress give n = 2, so the time is bound at 3 and the id at 4.
        const int timeIndex = int(values.size()) + 1;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            statement.bindAll(values);
            statement.bind(timeIndex, times.at(i));
            statement.bind(timeIndex + 1, ids.at(i));
            // An UPDATE yields no rows, so the step result is ignored; reset lets the statement
            // run again for the next id.
            statement.step();
            statement.reset();
        }
        // The commit comes only after every id. If an exception leaves the lambda, the transaction
        // is destroyed without a commit and all of the updates roll back.
        transaction.commit();
    };
    return m_database.run(std::move(job));
}

QCoro::Task<QList<DownloadHistoryModel>> SqliteDownloadHistoryRepository::deleteByIds(QList<QString> ids) {
    auto job = [ids = std::move(ids)](SqliteConnection& db) {
        // Each row is read before it is deleted, so the caller gets the removed records. An id
        // with no row, or a duplicate id that was already deleted, adds nothing to the result.
        SqliteTransaction transaction(db);
        SqliteStatement select = db.prepare(QStringLiteral("SELECT * FROM download_history WHERE id = ?"));
        SqliteStatement remove = db.prepare(QStringLiteral("DELETE FROM download_history WHERE id = ?"));
        QList<DownloadHistoryModel> removed;
        for (const QString& id : ids) {
            select.bind(1, id);
            if (select.step()) {
                removed.append(readRecord(SqliteRowView(select)));
            }
            // The select must be reset before it is bound to the next id.
            select.reset();
            remove.bind(1, id);
            remove.step();
            remove.reset();
        }
        transaction.commit();
        return removed;
    };
    return m_database.run(std::move(job));
}

QCoro::Task<> SqliteDownloadHistoryRepository::deleteById(QString id) {
    // If no row matches, nothing changes and no error follows.
    return execute(QStringLiteral("DELETE FROM download_history WHERE id = ?"), {id});
}

QCoro::Task<> SqliteDownloadHistoryRepository::execute(QString sql, QVariantList values) {
    auto job = [sql = std::move(sql), values = std::move(values)](SqliteConnection& db) {
        db.execute(sql, values);
    };
    return m_database.run(std::move(job));
}

void SqliteDownloadHistoryRepository::markFailedBeforeExit(DatabaseHelper& database,
                                                           const QList<QString>& ids) {
    // An empty list skips the blocking round trip.
    if (ids.isEmpty()) {
        return;
    }
    // One timestamp is shared by every row marked in this call.
    const QString now = DateTimeText::format(Clock::now());
    // runBlocking waits for the writes, because no event loop is left to resume a task.
    database.runBlocking([ids, now](SqliteConnection& db) {
        for (const QString& id : ids) {
            // The status guard leaves alone any row that is no longer downloading or pending, so a
            // record that finished or paused keeps its status.
            db.execute(
                QStringLiteral("UPDATE download_history SET status = ?, updated_at = ? WHERE id = ? AND "
                               "status IN (?, ?)"),
                {downloadStatusName(DownloadStatus::failed), now, id,
                 downloadStatusName(DownloadStatus::downloading),
                 downloadStatusName(DownloadStatus::pending)});
        }
    });
}
