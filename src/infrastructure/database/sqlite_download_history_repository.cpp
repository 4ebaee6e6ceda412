#include "infrastructure/database/sqlite_download_history_repository.h"

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/date_time_text.h"
#include "infrastructure/database/download_storage_path_resolver.h"
#include "infrastructure/database/history_columns.h"
#include "platform/core/clock.h"

using namespace HistoryColumns;

namespace {
// Builds a record from a query row, with the stored save path resolved.
DownloadHistoryModel readRecord(SqlRow row) {
    const QVariant stored = row.value(kSavePath);
    if (stored.typeId() == QMetaType::QString) {
        row.set(kSavePath, DownloadStoragePathResolver::resolveNow(stored.toString()));
    }
    return DownloadHistoryModel::fromMap(row);
}

SqlRow storedRow(const DownloadHistoryModel& record) {
    SqlRow row = record.toMap();
    row.set(kSavePath, DownloadStoragePathResolver::toStoredPathNow(record.savePath));
    return row;
}

// "a = ?, b = ?" over column names of our own (never outside text).
QString assignments(const QStringList& columns) {
    QStringList parts;
    parts.reserve(columns.size());
    for (const QString& column : columns) {
        parts.append(column + QStringLiteral(" = ?"));
    }
    return parts.join(QStringLiteral(", "));
}
}  // namespace

// Each operation prepares its statement here and hands one job to the database thread.

QCoro::Task<QList<DownloadHistoryModel>> SqliteDownloadHistoryRepository::getAll() {
    auto job = [](SqliteConnection& db) {
        SqliteStatement statement =
            db.prepare(QStringLiteral("SELECT * FROM download_history ORDER BY created_at DESC"));
        QList<DownloadHistoryModel> records;
        while (statement.step()) {
            records.append(readRecord(statement.row()));
        }
        return records;
    };
    return m_database.run(std::move(job));
}

QCoro::Task<std::optional<DownloadHistoryModel>> SqliteDownloadHistoryRepository::getById(QString id) {
    auto job = [id = std::move(id)](SqliteConnection& db) -> std::optional<DownloadHistoryModel> {
        SqliteStatement statement = db.prepare(QStringLiteral("SELECT * FROM download_history WHERE id = ?"));
        statement.bind(1, id);
        if (!statement.step()) {
            return std::nullopt;
        }
        return readRecord(statement.row());
    };
    return m_database.run(std::move(job));
}

QCoro::Task<> SqliteDownloadHistoryRepository::insert(DownloadHistoryModel record) {
    const SqlRow row = storedRow(record);
    const QStringList columns = row.columns();
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    const QString sql = QStringLiteral("INSERT INTO download_history (") +
                        columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    return execute(sql, row.values());
}

QCoro::Task<> SqliteDownloadHistoryRepository::update(DownloadHistoryModel record) {
    const SqlRow row = storedRow(record);
    QVariantList values = row.values();
    values.append(record.id);
    return execute(QStringLiteral("UPDATE download_history SET ") + assignments(row.columns()) +
                       QStringLiteral(" WHERE id = ?"),
                   values);
}

QCoro::Task<> SqliteDownloadHistoryRepository::updateFields(QString id, DownloadHistoryChanges changes) {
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
    if (changes.folderId) {
        row.append(kFolderId, *changes.folderId ? QVariant(**changes.folderId) : QVariant());
    }
    row.append(kUpdatedAt, DateTimeText::format(Clock::now()));
    QVariantList values = row.values();
    values.append(id);
    return execute(QStringLiteral("UPDATE download_history SET ") + assignments(row.columns()) +
                       QStringLiteral(" WHERE id = ?"),
                   values);
}

QCoro::Task<> SqliteDownloadHistoryRepository::deleteById(QString id) {
    return execute(QStringLiteral("DELETE FROM download_history WHERE id = ?"), {id});
}

QCoro::Task<> SqliteDownloadHistoryRepository::execute(QString sql, QVariantList values) {
    auto job = [sql = std::move(sql), values = std::move(values)](SqliteConnection& db) {
        db.execute(sql, values);
    };
    return m_database.run(std::move(job));
}
