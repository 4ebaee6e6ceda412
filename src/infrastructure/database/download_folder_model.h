#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "infrastructure/database/sql_row.h"

// One user folder: a row of "download_folders".
struct DownloadFolderModel {
    QString id;  // UUID version 4, 36 characters
    QString name;
    QDateTime createdAt;
    qint64 orderIndex = 0;

    bool operator==(const DownloadFolderModel&) const = default;

    // id and createdAt are always kept.
    DownloadFolderModel copyWith(std::optional<QString> name = std::nullopt,
                                 std::optional<qint64> orderIndex = std::nullopt) const;

    SqlRow toMap() const;
    // Throws AppException for a missing or non-text id, name or created_at and for a malformed
    // date-time; a NULL or missing order_index reads as 0.
    static DownloadFolderModel fromMap(const SqlRow& row);

    QString toString() const;
};
