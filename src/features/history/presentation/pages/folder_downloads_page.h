#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "features/history/presentation/widgets/history_folder_records.h"
#include "features/history/presentation/widgets/history_layout.h"
#include "infrastructure/database/download_folder_model.h"
#include "infrastructure/database/download_history_model.h"

class HistoryCubit;
class HistoryEmptyState;
class HistoryRecordsView;

// The records of one folder as history cards in a masonry grid (one to three columns by
// width), or the history's empty state. It loads nothing: it filters the records of the
// HistoryCubit provided above it at every state, and it keeps showing them during a full
// reload. Without a scaffold it is only the body.
class FolderDownloadsPage : public QWidget {
    Q_OBJECT
public:
    FolderDownloadsPage(DownloadFolderModel folder, bool showScaffold,
                        std::function<void(const DownloadHistoryModel&)> onOpenEditor,
                        QWidget* parent = nullptr);

    const DownloadFolderModel& folder() const { return m_folder; }

    HistoryRecordsView* recordsView() const { return m_records; }
    HistoryLayoutChoice layoutChoice() const;
    bool showsEmptyState() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void attachCubit();
    void render();
    // The body keeps to the top left and never grows past the content limit.
    QRect bodyRect() const;
    void placeBody();

    DownloadFolderModel m_folder;
    QPointer<HistoryCubit> m_cubit;
    HistoryRecordsView* m_records = nullptr;
    HistoryFolderRecords m_folderRecords;
    HistoryEmptyState* m_empty = nullptr;
};
