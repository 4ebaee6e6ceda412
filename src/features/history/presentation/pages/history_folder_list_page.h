#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "features/history/presentation/widgets/history_folder_tile.h"
#include "infrastructure/database/download_folder_model.h"
#include "infrastructure/database/download_history_model.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"

class HistoryCubit;
class HistoryEmptyState;

// Folder management: every folder of the history as a tile in a grid, with the number of its
// records. A tap opens the folder; a swipe deletes it after a confirmation. It loads nothing:
// it draws every state of the HistoryCubit provided above it and deletes through it. Without
// a scaffold it is only the body (the home screen's header carries the title and actions).
class HistoryFolderListPage : public QWidget {
    Q_OBJECT
public:
    HistoryFolderListPage(bool showScaffold, std::function<void(const DownloadFolderModel&)> onOpenFolder,
                          QWidget* parent = nullptr);

    // Records per folder: every folder starts at 0; a record of a folder that does not exist
    // counts for none. Records of every status count.
    static QHash<QString, int> itemCounts(const QList<DownloadFolderModel>& folders,
                                          const QList<DownloadHistoryModel>& downloads);

    // In display order.
    QList<HistoryFolderTile*> tiles() const;
    HistoryFolderTile* tile(const QString& folderId) const { return m_tiles.value(folderId); }
    int columnCount() const { return m_columns; }
    bool showsEmptyState() const;
    QScrollArea* grid() const { return m_scroll; }

    // The swipe's confirmation for `folder`; deletes it when confirmed.
    void confirmDeleteFolder(const DownloadFolderModel& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attachCubit();
    void render();
    void relayout();
    void placeBody();

    std::function<void(const DownloadFolderModel&)> m_onOpenFolder;
    QPointer<HistoryCubit> m_cubit;
    HistoryEmptyState* m_empty = nullptr;
    TransparentScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    QHash<QString, QPointer<HistoryFolderTile>> m_tiles;
    QStringList m_order;
    int m_columns = 1;
};
