#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "features/history/presentation/widgets/history_folder_records.h"
#include "features/history/presentation/widgets/history_layout.h"
#include "infrastructure/database/download_folder_model.h"
#include "infrastructure/database/download_history_model.h"

#include "features/history/presentation/cubit/history_cubit.h"
class HistoryEmptyState;
class HistoryRecordsView;
class QHBoxLayout;
class TransparentScrollArea;
class QStackedLayout;

// The history tab: the folder chips (All, the folders, new folder, Manage) above the saved
// downloads of the chosen folder, as a list, a row grid or a masonry grid by width and
// sidebar state. It loads nothing: it draws every state of the history cubit and changes
// data only through the cubit's operations.
class HistoryPage : public QWidget {
    Q_OBJECT
public:
    // The cubit is the one provided above the page (CubitProvider), found once the page is
    // placed in the window.
    HistoryPage(bool useStaggeredLayout, std::function<void(const DownloadHistoryModel&)> onOpenEditor,
                std::function<void()> onManageFolders, QWidget* parent = nullptr);

    HistoryCubit* cubit() const { return m_cubit; }

    void setUseStaggeredLayout(bool staggered);
    bool useStaggeredLayout() const { return m_useStaggeredLayout; }
    HistoryLayoutChoice layoutChoice() const;
    HistoryRecordsView* recordsView() const { return m_records; }

    // The folder flows (also reached from the chips).
    void showCreateFolderDialog();
    void showFolderOptions(const DownloadFolderModel& folder);
    void showRenameFolderDialog(const DownloadFolderModel& folder);
    void confirmDeleteFolder(const DownloadFolderModel& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void attachCubit();
    void render();
    void rebuildChips();
    void applyLayout();

    QPointer<HistoryCubit> m_cubit;
    bool m_useStaggeredLayout;
    std::function<void(const DownloadHistoryModel&)> m_onOpenEditor;
    std::function<void()> m_onManageFolders;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_spinnerPage = nullptr;
    QWidget* m_contentPage = nullptr;
    TransparentScrollArea* m_chipScroll = nullptr;
    QWidget* m_chipRow = nullptr;
    HistoryRecordsView* m_records = nullptr;
    HistoryFolderRecords m_folderRecords;
    HistoryEmptyState* m_empty = nullptr;
};
