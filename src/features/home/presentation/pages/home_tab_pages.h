#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "features/editor/domain/editor_page_callbacks.h"
#include "infrastructure/database/download_folder_model.h"
#include "infrastructure/database/download_history_model.h"

// The other features' pages the home frame shows in its content panel. The composition root
// makes them, so the home feature needs none of their headers; a test may hand in its own.
struct HomeTabPages {
    using OpenEditor = std::function<void(const DownloadHistoryModel& record)>;

    // The history tab, in masonry while `staggered` (the sidebar collapsed).
    std::function<QWidget*(bool staggered, OpenEditor openEditor, std::function<void()> manageFolders)>
        history;
    // Follows the sidebar's form on a history tab made by `history`.
    std::function<void(QWidget* history, bool staggered)> setHistoryStaggered;
    std::function<QWidget*(std::function<void(const DownloadFolderModel& folder)> openFolder)> folderList;
    std::function<QWidget*(const DownloadFolderModel& folder, OpenEditor openEditor)> folderDownloads;
    // The audio or the video editor of the file at `path`, by its kind.
    std::function<QWidget*(const QString& path, EditorCloseCallback onClose,
                           EditorBackHandlerRegistration onRegisterBackHandler)>
        editor;
};
