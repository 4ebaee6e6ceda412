/*
 * Maps a folder record to and from a download_folders row. toMap writes the four columns, with
 * created_at as date-time text. fromMap reads them back by the shared column names and parses the
 * date with DateTimeText. copyWith changes only the name and the order.
 */
#include "infrastructure/database/download_folder_model.h"

#include "infrastructure/database/date_time_text.h"
#include "infrastructure/database/history_columns.h"

using namespace HistoryColumns;

DownloadFolderModel DownloadFolderModel::copyWith(std::optional<QString> newName,
                                                  std::optional<qint64> newOrderIndex) const {
    DownloadFolderModel copy = *this;
    if (newName) {
        // Moved out of the argument, which copyWith owns as a by-value parameter.
        copy.name = std::move(*newName);
    }
    if (newOrderIndex) {
        copy.orderIndex = *newOrderIndex;
    }
    return copy;
}

SqlRow DownloadFolderModel::toMap() const {
    return SqlRow{
        {kId, id}, {kName, name}, {kCreatedAt, DateTimeText::format(createdAt)}, {kOrderIndex, orderIndex}};
}

DownloadFolderModel DownloadFolderModel::fromMap(const SqlRow& row) {
    DownloadFolderModel folder;
    folder.id = row.cell(kId).requiredText(kId);
    folder.name = row.cell(kName).requiredText(kName);
    // A created_at that parse rejects fails the whole row, not just the date.
    folder.createdAt = DateTimeText::parse(row.cell(kCreatedAt).requiredText(kCreatedAt));
    folder.orderIndex = row.cell(kOrderIndex).integerOr(kOrderIndex, 0);
    return folder;
}

// Uses describe rather than format, so an invalid createdAt prints as null instead of throwing.
QString DownloadFolderModel::toString() const {
    return QStringLiteral("DownloadFolderModel(id: ") + id + QStringLiteral(", name: ") + name +
           QStringLiteral(", createdAt: ") + DateTimeText::describe(createdAt) +
           QStringLiteral(", orderIndex: ") + QString::number(orderIndex) + QStringLiteral(")");
}
