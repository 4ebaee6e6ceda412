#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "infrastructure/database/download_folder_model.h"
#include "infrastructure/database/download_history_model.h"

// What the history and folder views show: the records, the folders, the folder filter and the
// multi-selection. An immutable value compared field by field.
struct HistoryState {
    QList<DownloadHistoryModel> downloads;    // newest first
    QList<DownloadFolderModel> folders;       // oldest first
    std::optional<QString> selectedFolderId;  // absent: every record
    bool isLoading = false;                   // a visible reload runs
    bool loadFailed = false;                  // no read has delivered the lists, the last one failed
    bool isSelectionMode = false;
    QStringList selectedItemIds;  // in the order they were selected

    // Fields that copyWith replaces; a field left empty is kept. `selectedFolderId` is a
    // function giving the new value, so a caller can set it to absent.
    struct Changes {
        std::optional<QList<DownloadHistoryModel>> downloads;
        std::optional<QList<DownloadFolderModel>> folders;
        std::function<std::optional<QString>()> selectedFolderId;
        std::optional<bool> isLoading;
        std::optional<bool> isSelectionMode;
        std::optional<QStringList> selectedItemIds;
        std::optional<bool> loadFailed;
    };

    bool operator==(const HistoryState&) const = default;

    HistoryState copyWith(Changes changes) const;

    // One line for the state-change log: records by id, status and progress, folders by id and
    // name.
    QString toString() const;
};
