#include "features/history/presentation/cubit/history_state.h"

#include "infrastructure/database/download_status.h"

namespace {
QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString describeDownloads(const QList<DownloadHistoryModel>& downloads) {
    QStringList items;
    items.reserve(downloads.size());
    for (const DownloadHistoryModel& record : downloads) {
        items << record.id + QLatin1Char(' ') + downloadStatusName(record.status) + QLatin1Char(' ') +
                     QString::number(record.progress) + QLatin1Char('%');
    }
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString describeFolders(const QList<DownloadFolderModel>& folders) {
    QStringList items;
    items.reserve(folders.size());
    for (const DownloadFolderModel& folder : folders) {
        items << folder.id + QStringLiteral(" \"") + folder.name + QLatin1Char('"');
    }
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}
}  // namespace

HistoryState HistoryState::copyWith(Changes changes) const {
    HistoryState next = *this;
    if (changes.downloads) {
        next.downloads = std::move(*changes.downloads);
    }
    if (changes.folders) {
        next.folders = std::move(*changes.folders);
    }
    if (changes.selectedFolderId) {
        next.selectedFolderId = changes.selectedFolderId();
    }
    if (changes.isLoading) {
        next.isLoading = *changes.isLoading;
    }
    if (changes.isSelectionMode) {
        next.isSelectionMode = *changes.isSelectionMode;
    }
    if (changes.selectedItemIds) {
        next.selectedItemIds = std::move(*changes.selectedItemIds);
    }
    if (changes.loadFailed) {
        next.loadFailed = *changes.loadFailed;
    }
    return next;
}

QString HistoryState::toString() const {
    return QStringLiteral("HistoryState(downloads: ") + describeDownloads(downloads) +
           QStringLiteral(", folders: ") + describeFolders(folders) + QStringLiteral(", selectedFolderId: ") +
           selectedFolderId.value_or(QStringLiteral("null")) + QStringLiteral(", isLoading: ") +
           flag(isLoading) + QStringLiteral(", isSelectionMode: ") + flag(isSelectionMode) +
           QStringLiteral(", selectedItemIds: [") + selectedItemIds.join(QStringLiteral(", ")) +
           QLatin1Char(']') + (loadFailed ? QStringLiteral(", loadFailed: true") : QString()) +
           QLatin1Char(')');
}
