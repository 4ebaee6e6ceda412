#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "infrastructure/database/download_history_model.h"

// The records of one folder (absent: every record), in list order. Filtered again only when
// the history's list itself is replaced or another folder is asked for, so a state that only
// changes the selection hands the view the very list it shows.
class HistoryFolderRecords {
public:
    QList<DownloadHistoryModel> of(const QList<DownloadHistoryModel>& all,
                                   const std::optional<QString>& folderId);

private:
    QList<DownloadHistoryModel> m_all;  // held, so an equal address means the same records
    std::optional<QString> m_folderId;
    QList<DownloadHistoryModel> m_records;
    bool m_filtered = false;
};
