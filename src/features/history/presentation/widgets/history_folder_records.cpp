/*
 * Filters one folder's records, reusing the last result when the same folder is asked for and the
 * list shares the held list's data and size.
 */
#include "features/history/presentation/widgets/history_folder_records.h"

QList<DownloadHistoryModel> HistoryFolderRecords::of(const QList<DownloadHistoryModel>& all,
                                                     const std::optional<QString>& folderId) {
    if (!folderId) {
        // No folder: the whole list, not cached.
        return all;
    }
    if (m_filtered && folderId == m_folderId && all.constData() == m_all.constData() &&
        all.size() == m_all.size()) {
        return m_records;
    }
    m_records.clear();
    for (const DownloadHistoryModel& record : all) {
        if (record.folderId == *folderId) {
            m_records.append(record);
        }
    }
    m_all = all;
    m_folderId = folderId;
    m_filtered = true;
    return m_records;
}
