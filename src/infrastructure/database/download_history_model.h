#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "infrastructure/database/download_status.h"
#include "infrastructure/database/sql_row.h"

class SqliteRowView;

// One download of the history: a row of "download_history".
struct DownloadHistoryModel {
    // Fields that copyWith can replace; a field left empty is kept. `folderId` holds the new
    // folder when set: an inner nullopt clears the folder.
    struct Changes {
        std::optional<QString> url;
        std::optional<QString> savePath;
        std::optional<QString> format;
        std::optional<qint64> fileSize;
        std::optional<qint64> progress;
        std::optional<DownloadStatus> status;
        std::optional<std::optional<QString>> folderId;
    };

    QString id;  // creation time in milliseconds since the epoch, as decimal text
    std::optional<QString> title;
    std::optional<QString> thumbnail;
    std::optional<QString> description;
    QString url;
    QString savePath;
    QString format;
    qint64 fileSize = 0;
    qint64 duration = 0;  // seconds
    qint64 progress = 0;  // percent
    DownloadStatus status = DownloadStatus::pending;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> extractor;
    std::optional<QString> folderId;

    bool operator==(const DownloadHistoryModel&) const = default;

    // A copy with `updatedAt` set and the given fields replaced; id, title, thumbnail,
    // description, duration, createdAt and extractor are always kept.
    DownloadHistoryModel copyWith(const QDateTime& updatedAt, const Changes& changes = {}) const;

    // The row form, columns in table order. Dates as date-time text, status by name.
    SqlRow toMap() const;
    // Throws AppException for a missing or non-text id, url, save_path, format, created_at or
    // updated_at, and for a malformed date-time. NULL numbers read as 0, an unknown status as
    // pending.
    static DownloadHistoryModel fromMap(const SqlRow& row);
    // The same rules over the current row of a query (bulk reads). `createdAtText`, when
    // given, receives the stored "created_at" text.
    static DownloadHistoryModel fromRow(const SqliteRowView& row, QString* createdAtText = nullptr);

    QString toString() const;
};
