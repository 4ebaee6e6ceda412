/*
 * Shows every folder of the history as a tile in a scrolling grid, or an empty state when there
 * are no folders. The page looks up the HistoryCubit from its provider when it is built, shown or
 * reparented, and from then on redraws on each stateChanged. render reuses the tile of each folder
 * id, creates the missing ones and deletes those whose folder has gone, and records the display
 * order in m_order. relayout then places the tiles in columns sized from the viewport width,
 * mirrored for right-to-left. A swipe opens a confirmation, lets the tile slide back or out, and
 * then deletes through the cubit and shows a toast.
 */
#include "features/history/presentation/pages/history_folder_list_page.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_delete_folder_dialog.h"
#include "features/history/presentation/widgets/history_empty_state.h"
#include "features/history/presentation/widgets/history_folder_tile.h"
#include "features/history/presentation/widgets/history_layout.h"
#include "infrastructure/shared/views/app_toast.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"

using namespace HistoryLayout;

namespace {

// Space between the viewport's edges and the grid; the bottom gets a little more below the last
// row.
constexpr int kGridPadding = 16;
constexpr int kGridBottomPadding = 24;

// The deletion runs to its end even when the page has gone; the toast tells of a deletion only
// once it is stored.
QCoro::Task<> deleteFolderAndReport(QPointer<HistoryCubit> cubit, QPointer<QWidget> toastContext,
                                    QString folderId, QString deletedMessage) {
    // A cubit already gone before the coroutine starts means there is nothing to delete.
    if (!cubit) {
        co_return;
    }
    try {
        co_await cubit->deleteFolder(folderId);
    } catch (...) {
        // The cubit has shown the stored folders again.
        Logger::error(QStringLiteral("❌ [HistoryFolderList] Failed to delete folder: ") +
                      describeCurrentException());
        co_return;
    }
    // The toast context is the overlay host, captured before the dialog, so a toast can still show
    // after the page itself has been destroyed.
    if (toastContext) {
        AppToast::show(toastContext, deletedMessage);
    }
}

QCoro::Task<> confirmDeleteFlow(QPointer<HistoryFolderListPage> page, QPointer<HistoryCubit> cubit,
                                DownloadFolderModel folder) {
    if (!page) {
        co_return;
    }
    // The localized text and the overlay host are read before the await because the page may be
    // gone once the dialog closes.
    const AppLocalizations& l10n = AppLocalizations::of(page.data());
    const QString deletedMessage = l10n.historyFolderDeletedMessage(folder.name);
    QPointer<QWidget> toastContext(OverlayHost::of(page.data()));
    auto dialog = showHistoryDeleteFolderDialog(page.data(), folder.name);
    const bool confirmed = co_await std::move(dialog);
    // The tile is looked up again after the dialog, since a render meanwhile may have replaced or
    // removed it; a destroyed page gives no tile.
    QPointer<HistoryFolderTile> tile = page ? page->tile(folder.id) : nullptr;
    if (!confirmed) {
        if (tile) {
            tile->settleSwipe(false);
        }
        co_return;
    }
    const QString folderId = folder.id;
    // The deletion captures only values and QPointers, never the page, so it can run after the
    // page is gone.
    auto remove = [cubit, toastContext, folderId, deletedMessage] {
        spawn(deleteFolderAndReport(cubit, toastContext, folderId, deletedMessage),
              QStringLiteral("HistoryFolderList"));
    };
    if (tile) {
        tile->settleSwipe(true, remove);  // the card slides out first
    } else {
        remove();
    }
}

}  // namespace

HistoryFolderListPage::HistoryFolderListPage(bool showScaffold,
                                             std::function<void(const DownloadFolderModel&)> onOpenFolder,
                                             QWidget* parent)
    : QWidget(parent), m_onOpenFolder(std::move(onOpenFolder)) {
    Q_UNUSED(showScaffold);  // the desktop places the page in its own frame
    setObjectName(QStringLiteral("historyFolderListPage"));

    m_empty = new HistoryEmptyState(
        MaterialIcons::folderOpen,
        [](const AppLocalizations& l10n) { return l10n.historyFoldersEmptyTitle(); }, {}, this);
    m_empty->setObjectName(QStringLiteral("folderListEmptyState"));

    m_scroll = new TransparentScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("folderGrid"));
    // The canvas is not stretched to the viewport; relayout sets its size from the rows.
    m_scroll->setWidgetResizable(false);
    // Watching the viewport's resizes keeps the columns right when its width changes without the
    // page resizing, such as when a scroll bar appears or goes.
    m_scroll->viewport()->installEventFilter(this);
    m_canvas = new QWidget();
    m_scroll->setContent(m_canvas);

    // Kept hidden until the first render decides between the grid and the empty state.
    m_scroll->hide();
    attachCubit();
}

// Example: folders a and b, with records in a, a, none and c, give {a: 2, b: 0}. The record
// without a folder is skipped, and c has no entry, so it adds nothing.
QHash<QString, int> HistoryFolderListPage::itemCounts(const QList<DownloadFolderModel>& folders,
                                                      const QList<DownloadHistoryModel>& downloads) {
    QHash<QString, int> counts;
    counts.reserve(folders.size());
    for (const DownloadFolderModel& folder : folders) {
        counts.insert(folder.id, 0);
    }
    for (const DownloadHistoryModel& record : downloads) {
        if (!record.folderId) {
            continue;
        }
        const auto entry = counts.find(*record.folderId);
        if (entry != counts.end()) {
            ++entry.value();
        }
    }
    return counts;
}

QList<HistoryFolderTile*> HistoryFolderListPage::tiles() const {
    QList<HistoryFolderTile*> list;
    for (const QString& id : m_order) {
        // Ids whose tile has already been destroyed yield a null QPointer and are skipped.
        if (HistoryFolderTile* t = m_tiles.value(id)) {
            list.append(t);
        }
    }
    return list;
}

bool HistoryFolderListPage::showsEmptyState() const {
    // Reads the empty state's own hidden flag, so the answer holds even while the page itself is
    // not shown.
    return !m_empty->isHidden();
}

void HistoryFolderListPage::attachCubit() {
    // Safe to call repeatedly: once a cubit is found it is kept. Before the page sits under the
    // provider the lookup finds none, so show and reparent events retry it.
    if (m_cubit) {
        return;
    }
    m_cubit = CubitProvider::of<HistoryCubit>(this);
    if (m_cubit) {
        connect(m_cubit, &HistoryCubit::stateChanged, this, &HistoryFolderListPage::render);
        render();
    }
}

void HistoryFolderListPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    attachCubit();
}

void HistoryFolderListPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        attachCubit();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        relayout();
    }
}

void HistoryFolderListPage::render() {
    if (!m_cubit) {
        return;
    }
    const HistoryState& state = m_cubit->state();
    const QHash<QString, int> counts = itemCounts(state.folders, state.downloads);
    QHash<QString, QPointer<HistoryFolderTile>> kept;
    m_order.clear();
    QPointer<HistoryFolderListPage> self(this);
    for (const DownloadFolderModel& folder : state.folders) {
        const int count = counts.value(folder.id);
        // A tile is kept per folder id, so a swipe under way survives a new state.
        QPointer<HistoryFolderTile> tile = m_tiles.take(folder.id);
        if (tile) {
            tile->setFolder(folder, count);
        } else {
            tile = new HistoryFolderTile(folder, count, m_canvas);
            const QString id = folder.id;
            // The callbacks capture the id, not the folder, and read the tile's current folder
            // when called, so a rename applied by setFolder is honoured.
            tile->setOnOpen([self, id] {
                if (!self || !self->m_tiles.value(id)) {
                    return;
                }
                const DownloadFolderModel current = self->m_tiles.value(id)->folder();
                if (self->m_onOpenFolder) {
                    self->m_onOpenFolder(current);
                }
            });
            tile->setOnDismissRequested([self, id] {
                if (self && self->m_tiles.value(id)) {
                    self->confirmDeleteFolder(self->m_tiles.value(id)->folder());
                }
            });
            tile->show();
        }
        kept.insert(folder.id, tile);
        m_order.append(folder.id);
    }
    // Hidden at once but deleted later, so a tile is not destroyed while its own event or callback
    // may still be running.
    for (const auto& gone : std::as_const(m_tiles)) {
        if (gone) {
            gone->hide();
            gone->deleteLater();
        }
    }
    // After this m_tiles holds exactly one entry per current folder, the same ids as m_order.
    m_tiles = kept;
    const bool empty = state.folders.isEmpty();
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);
    // Placing the body first gives relayout the scroll area's current width.
    placeBody();
    relayout();
}

void HistoryFolderListPage::confirmDeleteFolder(const DownloadFolderModel& folder) {
    QPointer<HistoryFolderListPage> self(this);
    spawn(confirmDeleteFlow(self, m_cubit, folder), QStringLiteral("HistoryFolderList"));
}

void HistoryFolderListPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBody();
}

void HistoryFolderListPage::placeBody() {
    // The body keeps to the top left and is never wider than the content limit.
    const QRect body(0, 0, qMin(width(), kMaxContentWidth), height());
    // Example: with a limit of 1180, a 1500-wide page gets a 1180-wide body at x 0; a 900-wide
    // page uses its full width.
    m_empty->setGeometry(body);
    m_scroll->setGeometry(body);
}

bool HistoryFolderListPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        relayout();
    }
    // The event is passed on unchanged; the filter only watches it.
    return QWidget::eventFilter(watched, event);
}

void HistoryFolderListPage::relayout() {
    const int area = m_scroll->viewport()->width();
    // Tiles fill the viewport width less the padding on both sides; a viewport narrower than both
    // paddings gives an inner width of 0.
    const int inner = qMax(0, area - 2 * kGridPadding);
    m_columns = folderGridColumns(inner);
    const int tileWidth = folderTileWidth(inner, m_columns);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QList<HistoryFolderTile*> list = tiles();
    int bottom = kGridPadding;
    for (int i = 0; i < list.size(); ++i) {
        // Tiles fill row by row. With 3 columns, tile 4 sits in row 1, column 1, one tile height
        // plus gap below the first row. In right-to-left, column 0 starts at the right, at area −
        // 16 − tileWidth.
        const int row = i / m_columns;
        const int column = i % m_columns;
        const int y = kGridPadding + row * (kFolderTileHeight + kFolderGridGap);
        const int offset = column * (tileWidth + kFolderGridGap);
        // A row fills from the leading edge.
        const int x = rtl ? area - kGridPadding - offset - tileWidth : kGridPadding + offset;
        // The tile is the card's face plus its shadow, which falls into the gaps.
        list[i]->setGeometry(x, y, tileWidth + HistoryFolderTile::kShadowOffset,
                             kFolderTileHeight + HistoryFolderTile::kShadowOffset);
        bottom = y + kFolderTileHeight;
    }
    // The canvas is as wide as the viewport, so there is nothing to scroll sideways. Its height
    // ends 24 below the last row; with no tiles bottom stays 16, giving a height of 40.
    m_canvas->resize(area, bottom + kGridBottomPadding);
}
