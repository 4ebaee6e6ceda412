#include "features/history/presentation/cubit/history_state.h"

#include "infrastructure/database/download_status.h"

namespace {
QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString describeDownloadsAnew(const QList<DownloadHistoryModel>& downloads) {
    QStringList items;
    items.reserve(downloads.size());
    for (const DownloadHistoryModel& record : downloads) {
        items << record.id + QLatin1Char(' ') + downloadStatusName(record.status) + QLatin1Char(' ') +
                     QString::number(record.progress) + QLatin1Char('%');
    }
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Every change is logged with the state before and after it, and most changes (selection,
// folder filter, loading flag) keep the very list of records: described once, the text serves
// until the list itself is replaced. The cache holds a reference to the list it described, so
// an equal address means the same, unmodified records (a write to a shared list detaches it).
QString describeDownloads(const QList<DownloadHistoryModel>& downloads) {
    struct Described {
        QList<DownloadHistoryModel> records;
        QString text;
    };
    thread_local Described last;
    if (downloads.isEmpty() || last.records.constData() != downloads.constData() ||
        last.records.size() != downloads.size()) {
        last.text = describeDownloadsAnew(downloads);
        last.records = downloads;
    }
    return last.text;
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
    // Built in one buffer: with a long history the text runs to a megabyte, and every change of
    // the selection logs it twice.
    const QString records = describeDownloads(downloads);
    const QString folderText = describeFolders(folders);
    const QString selected = selectedItemIds.join(QStringLiteral(", "));
    const QString folderId = selectedFolderId.value_or(QStringLiteral("null"));
    QString text;
    text.reserve(records.size() + folderText.size() + selected.size() + folderId.size() + 160);
    text += QStringLiteral("HistoryState(downloads: ");
    text += records;
    text += QStringLiteral(", folders: ");
    text += folderText;
    text += QStringLiteral(", selectedFolderId: ");
    text += folderId;
    text += QStringLiteral(", isLoading: ");
    text += flag(isLoading);
    text += QStringLiteral(", isSelectionMode: ");
    text += flag(isSelectionMode);
    text += QStringLiteral(", selectedItemIds: [");
    text += selected;
    text += QLatin1Char(']');
    if (loadFailed) {
        text += QStringLiteral(", loadFailed: true");
    }
    text += QLatin1Char(')');
    return text;
}
