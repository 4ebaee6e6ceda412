/*
 * Shows the records of one folder, taken from the shared HistoryCubit's state, as a masonry grid,
 * or an empty-state placeholder when the folder has none. The cubit is looked up through
 * CubitProvider from the widget's place in the tree, so attachCubit is tried at construction and
 * again on each show and parent change until it finds one. From then on, every state change
 * renders again, and a resize re-places the body and recomputes the columns.
 */
#include "features/history/presentation/pages/folder_downloads_page.h"

#include <QEvent>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_empty_state.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/material_icons.h"
#include "l10n/app_localizations.h"

FolderDownloadsPage::FolderDownloadsPage(DownloadFolderModel folder, bool showScaffold,
                                         std::function<void(const DownloadHistoryModel&)> onOpenEditor,
                                         QWidget* parent)
    : QWidget(parent), m_folder(std::move(folder)) {
    Q_UNUSED(showScaffold);  // the desktop places the page in its own frame
    setObjectName(QStringLiteral("folderDownloadsPage"));
    m_records = new HistoryRecordsView(this);
    m_records->setObjectName(QStringLiteral("folderDownloadsRecords"));
    m_records->setOnOpenEditor(std::move(onOpenEditor));
    m_empty = new HistoryEmptyState(
        MaterialIcons::fileCopy, [](const AppLocalizations& l10n) { return l10n.historyEmptyTitle(); },
        [](const AppLocalizations& l10n) { return l10n.historyEmptySubtitle(); }, this);
    m_empty->setObjectName(QStringLiteral("folderDownloadsEmptyState"));
    // The grid stays hidden until render finds records for this folder, so without a cubit only
    // the empty state shows.
    m_records->hide();
    attachCubit();
}

HistoryLayoutChoice FolderDownloadsPage::layoutChoice() const {
    // Always the masonry grid, a single column included.
    return {HistoryLayoutChoice::Kind::Masonry, HistoryLayout::masonryColumns(bodyRect().width()), 50};
}

bool FolderDownloadsPage::showsEmptyState() const {
    // isHidden rather than isVisible, so the answer holds even while the page itself is not on
    // screen.
    return !m_empty->isHidden();
}

void FolderDownloadsPage::attachCubit() {
    // Connecting only once keeps repeated shows and parent changes from stacking several render
    // connections.
    if (m_cubit) {
        return;
    }
    m_cubit = CubitProvider::of<HistoryCubit>(this);
    // When the lookup finds nothing, a later showEvent or ParentChange tries again.
    if (m_cubit) {
        connect(m_cubit, &HistoryCubit::stateChanged, this, &FolderDownloadsPage::render);
        render();
    }
}

void FolderDownloadsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    attachCubit();
}

void FolderDownloadsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        attachCubit();
    }
}

void FolderDownloadsPage::render() {
    if (!m_cubit) {
        return;
    }
    // A full reload's loading flag changes nothing here: the last records stay.
    const HistoryState& state = m_cubit->state();
    HistoryRecordsView::Records records;
    records.downloads = m_folderRecords.of(state.downloads, m_folder.id);
    records.selectedIds = state.selectedItemIds;
    records.isSelectionMode = state.isSelectionMode;
    // Both visibilities come from the same test, so exactly one of the two widgets shows.
    const bool empty = records.downloads.isEmpty();
    m_records->setVisible(!empty);
    m_empty->setVisible(empty);
    m_records->setLayoutChoice(layoutChoice());
    m_records->setRecords(records);
}

QRect FolderDownloadsPage::bodyRect() const {
    return QRect(0, 0, qMin(width(), HistoryLayout::kMaxContentWidth), height());
}

void FolderDownloadsPage::placeBody() {
    m_records->setGeometry(bodyRect());
    m_empty->setGeometry(bodyRect());
}

void FolderDownloadsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBody();
    // The column count follows the width, so each resize recomputes it without rebuilding the
    // records.
    m_records->setLayoutChoice(layoutChoice());
}
