#pragma once

#include <QWidget>
#include <functional>

#include "infrastructure/database/download_folder_model.h"
#include "infrastructure/database/download_history_model.h"

// The records of one folder, read from the HistoryCubit provided above it. Without a
// scaffold it is only the body.
class FolderDownloadsPage : public QWidget {
    Q_OBJECT
public:
    FolderDownloadsPage(DownloadFolderModel folder, bool showScaffold,
                        std::function<void(const DownloadHistoryModel&)> onOpenEditor, QWidget* parent = nullptr);

    const DownloadFolderModel& folder() const { return m_folder; }

private:
    DownloadFolderModel m_folder;
};
