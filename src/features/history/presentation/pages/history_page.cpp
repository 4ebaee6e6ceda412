/*
 * Main history screen: a stacked layout shows a spinner while the HistoryCubit is loading,
 * otherwise a strip of folder chips above either the records view or the empty state. The page
 * finds the cubit from its provider, now or once it is shown or reparented. From then on each
 * stateChanged or language change runs render. render rebuilds the chips from scratch, filters the
 * downloads by the selected folder through m_folderRecords and hands them, with the selection
 * state, to the records view. Creating, renaming and deleting folders each run as a spawned
 * coroutine that awaits a dialog or sheet and then calls the cubit; the page follows the state
 * that results.
 */
#include "features/history/presentation/pages/history_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_create_folder_dialog.h"
#include "features/history/presentation/widgets/history_delete_folder_dialog.h"
#include "features/history/presentation/widgets/history_empty_state.h"
#include "features/history/presentation/widgets/history_folder_chip.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_list_tile.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/scroll_edge_hint.h"
#include "infrastructure/shared/views/scroll_helpers.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {

// The folder options sheet: the folder's name, Rename and Delete. Closes with "rename" or
// "delete".
class FolderOptionsSheet : public QWidget {
public:
    FolderOptionsSheet(const QString& name, QWidget* parent) : QWidget(parent) {
        const auto& l10n = AppLocalizations::of(parent);
        const AppSurfaces surfaces = AppThemeContextX::surfaces(parent);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 12, 0, 12);
        column->setSpacing(0);
        auto* header = new QHBoxLayout();
        header->setContentsMargins(24, 12, 24, 12);
        header->setSpacing(12);
        header->addWidget(new IconView(MaterialIcons::folder, 24, surfaces.textSecondary, this));
        auto* title = new AppText(name, AppTypography::sora(16, 700).withColor(surfaces.textPrimary), this);
        title->setObjectName(QStringLiteral("folderOptionsTitle"));
        // An ignored horizontal size policy with a 1-pixel minimum lets a long folder name shrink
        // with the sheet instead of widening it.
        title->setMinimumWidth(1);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        header->addWidget(title, 1);
        column->addLayout(header);
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        QColor line = surfaces.textSecondary;
        // The divider is the secondary text colour at 20% opacity.
        line.setAlphaF(0.2);
        palette.setColor(QPalette::Window, line);
        divider->setPalette(palette);
        column->addWidget(divider);
        column->addWidget(
            row(MaterialIcons::edit, l10n.historyRename(), surfaces.textPrimary, QStringLiteral("rename")));
        column->addWidget(row(MaterialIcons::delete_, l10n.btnDelete(), QColor::fromRgba(AppPalette::coral),
                              QStringLiteral("delete")));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppThemeContextX::surfaces(this).sheet);
        // The rect is extended 28 px downwards, so its bottom corners fall outside the widget and
        // only the top corners show rounded.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 28), 28, 28);
    }

private:
    // A tap pops the sheet with the row's answer string, which folderOptionsFlow then matches.
    QWidget* row(char16_t icon, const QString& label, const QColor& color, const QString& answer) {
        AppListTile::Style style;
        style.padding = QMargins(24, 14, 24, 14);
        style.titleStyle = AppTypography::sora(15, 500).withColor(color);
        auto* tile = new AppListTile(
            icon, color, label, style, [this, answer] { OverlayHost::pop(this, QVariant(answer)); }, this);
        tile->setObjectName(QStringLiteral("folderOption_") + answer);
        return tile;
    }
};

QCoro::Task<> createFolderFlow(QPointer<HistoryPage> page, QPointer<HistoryCubit> cubit) {
    auto dialog = showHistoryCreateFolderDialog(page.data());
    const std::optional<QString> name = co_await std::move(dialog);
    // A cancelled dialog, an empty name or a page destroyed during the dialog ends the flow
    // without creating anything.
    if (!name || name->isEmpty() || !page) {
        co_return;
    }
    if (cubit) {
        co_await cubit->createFolder(*name);
    }
}

QCoro::Task<> renameFolderFlow(QPointer<HistoryPage> page, QPointer<HistoryCubit> cubit,
                               DownloadFolderModel folder) {
    // The create dialog is reused with the rename title and action, prefilled with the current
    // name. The texts are read before the await.
    const QString title = AppLocalizations::of(page.data()).historyFolderRenameTitle();
    const QString action = AppLocalizations::of(page.data()).historyFolderRenameAction();
    const QString current = folder.name;
    std::optional<QString> titleText = title;
    std::optional<QString> actionText = action;
    std::optional<QString> initialText = current;
    auto dialog = showHistoryCreateFolderDialog(page.data(), titleText, actionText, initialText);
    const std::optional<QString> name = co_await std::move(dialog);
    // A cancelled dialog or the unchanged name ends the flow without calling the cubit.
    if (!name || *name == folder.name || !cubit) {
        co_return;
    }
    co_await cubit->renameFolder(folder.id, *name);
}

QCoro::Task<> deleteFolderFlow(QPointer<HistoryPage> page, QPointer<HistoryCubit> cubit,
                               DownloadFolderModel folder) {
    auto dialog = showHistoryDeleteFolderDialog(page.data(), folder.name);
    const bool confirmed = co_await std::move(dialog);
    // Deletes only when confirmed and while the cubit still exists.
    if (!confirmed || !cubit) {
        co_return;
    }
    co_await cubit->deleteFolder(folder.id);
}

QCoro::Task<> folderOptionsFlow(QPointer<HistoryPage> page, DownloadFolderModel folder) {
    OverlayHost* host = OverlayHost::of(page.data());
    if (!host) {
        co_return;
    }
    RouteOptions options = RouteOptions::bottomSheet(true);
    options.name = QStringLiteral("HistoryFolderOptions");
    const QString name = folder.name;
    const ContentBuilder builder = [name](QWidget* parent) -> QWidget* {
        return new FolderOptionsSheet(name, parent);
    };
    auto sheet = host->open(options, builder);
    // A sheet dismissed without a choice gives no answer. The page is checked after the await
    // because the follow-up dialogs are started through it.
    const std::optional<QVariant> answer = co_await std::move(sheet);
    if (!page || !answer) {
        co_return;
    }
    if (answer->toString() == QStringLiteral("rename")) {
        page->showRenameFolderDialog(folder);
    } else if (answer->toString() == QStringLiteral("delete")) {
        page->confirmDeleteFolder(folder);
    }
}

}  // namespace

HistoryPage::HistoryPage(bool useStaggeredLayout,
                         std::function<void(const DownloadHistoryModel&)> onOpenEditor,
                         std::function<void()> onManageFolders, QWidget* parent)
    : QWidget(parent),
      m_useStaggeredLayout(useStaggeredLayout),
      m_onOpenEditor(std::move(onOpenEditor)),
      m_onManageFolders(std::move(onManageFolders)) {
    setObjectName(QStringLiteral("historyPage"));
    // Two pages: the spinner is added first and the content second; render switches between them.
    m_stack = new QStackedLayout(this);

    m_spinnerPage = new QWidget(this);
    auto* spinnerLayout = new QVBoxLayout(m_spinnerPage);
    auto* spinner = new CircularProgress(36, 4, QColor(), m_spinnerPage);
    spinner->setObjectName(QStringLiteral("historySpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);

    m_contentPage = new QWidget(this);
    auto* column = new QVBoxLayout(m_contentPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_chipScroll = new TransparentScrollArea(m_contentPage, Qt::Horizontal);
    m_chipScroll->setObjectName(QStringLiteral("historyChipStrip"));
    m_chipScroll->setFixedHeight(HistoryLayout::kChipStripHeight);
    // The bar is hidden; the wheel scrolls the chips sideways instead.
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollHelpers::scrollSidewaysByWheel(m_chipScroll);
    // Chips past either edge are announced there, faded into the page.
    ScrollEdgeHint::attach(m_chipScroll);
    // Created without a parent; setContent hands it to the scroll area. Its layout is fetched
    // later through layout() when the chips are rebuilt and margins are set.
    m_chipRow = new QWidget();
    new QHBoxLayout(m_chipRow);
    // See-through: the page's background shows between the chips, and a scroll of the strip
    // repaints what it moves over (the panel's rounded corners) instead of moving a copy along.
    m_chipScroll->setContent(m_chipRow);
    column->addWidget(m_chipScroll);
    m_records = new HistoryRecordsView(m_contentPage);
    m_records->setOnOpenEditor(m_onOpenEditor);
    column->addWidget(m_records, 1);
    // The same empty state as the folder pages: secondary colours, texts that follow the language.
    // A history that could not be read says so instead of claiming there is none.
    const auto readFailed = [this] { return m_cubit && m_cubit->state().loadFailed; };
    m_empty = new HistoryEmptyState(
        MaterialIcons::history,
        [readFailed](const AppLocalizations& l10n) {
            return readFailed() ? l10n.historyDamagedTitle() : l10n.historyEmptyTitle();
        },
        [readFailed](const AppLocalizations& l10n) {
            return readFailed() ? l10n.errorGeneric() : l10n.historyEmptySubtitle();
        },
        m_contentPage);
    m_empty->setObjectName(QStringLiteral("historyEmptyState"));
    column->addWidget(m_empty, 1);
    m_stack->addWidget(m_contentPage);

    attachCubit();
}

void HistoryPage::attachCubit() {
    if (m_cubit) {
        return;
    }
    m_cubit = CubitProvider::of<HistoryCubit>(this);
    if (m_cubit) {
        connect(m_cubit, &HistoryCubit::stateChanged, this, &HistoryPage::render);
        render();
    }
}

void HistoryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    attachCubit();
}

void HistoryPage::setUseStaggeredLayout(bool staggered) {
    // Unchanged values do nothing; otherwise the records view gets the new layout at once.
    if (staggered == m_useStaggeredLayout) {
        return;
    }
    m_useStaggeredLayout = staggered;
    applyLayout();
}

HistoryLayoutChoice HistoryPage::layoutChoice() const {
    // The choice depends on the width as well, so resizeEvent and render reapply it.
    return HistoryLayout::choose(m_useStaggeredLayout, width());
}

void HistoryPage::applyLayout() {
    m_records->setLayoutChoice(layoutChoice());
}

void HistoryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
    // The chips follow the content's limit of 1180, centred.
    const int side = qMax(0, (width() - HistoryLayout::kMaxContentWidth) / 2);
    m_chipRow->layout()->setContentsMargins(16 + side, 8, 16 + side, 8);
}

void HistoryPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The chip row is see-through, so this fill is what shows between the chips.
    painter.fillRect(rect(), AppThemeContextX::surfaces(this).background);
}

void HistoryPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        attachCubit();
    }
    // The chips and the empty state's texts are built from the localizations, so a new language
    // needs a fresh render.
    if (event->type() == QEvent::LanguageChange) {
        render();
    }
}

void HistoryPage::render() {
    if (!m_cubit) {
        return;
    }
    const HistoryState& state = m_cubit->state();
    // While loading only the spinner shows; the content page keeps its previous chips and records.
    if (state.isLoading) {
        m_stack->setCurrentWidget(m_spinnerPage);
        return;
    }
    m_stack->setCurrentWidget(m_contentPage);
    rebuildChips();
    HistoryRecordsView::Records records;
    records.downloads = m_folderRecords.of(state.downloads, state.selectedFolderId);
    records.selectedIds = state.selectedItemIds;
    records.isSelectionMode = state.isSelectionMode;
    const bool empty = records.downloads.isEmpty();
    m_records->setVisible(!empty);
    m_empty->setVisible(empty);
    // Refreshing rebuilds the title and subtitle, which can switch between the empty and the
    // damaged texts.
    m_empty->refresh();
    // The layout is applied before the records arrive, so they are laid out once, in the current
    // layout.
    applyLayout();
    m_records->setRecords(records);
}

void HistoryPage::rebuildChips() {
    auto* row = static_cast<QHBoxLayout*>(m_chipRow->layout());
    // Removes every item, spacers and stretch included. Chips are hidden at once and deleted
    // later, since a chip's own tap can lead here.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The gaps come from the 8 px spacers added between chips.
    row->setSpacing(0);
    const HistoryState& state = m_cubit->state();
    const auto& l10n = AppLocalizations::of(this);
    QPointer<HistoryCubit> cubit(m_cubit);

    // The order is All, one chip per folder, create, manage, then a stretch. All is selected when
    // no folder is.
    auto* all = new HistoryFolderChip(l10n.historyAll(), !state.selectedFolderId.has_value(), m_chipRow);
    all->setObjectName(QStringLiteral("historyChipAll"));
    all->setOnTap([cubit] {
        if (cubit) {
            cubit->selectFolder(std::nullopt);
        }
    });
    row->addWidget(all);
    for (const DownloadFolderModel& folder : state.folders) {
        row->addSpacing(8);
        auto* chip = new HistoryFolderChip(folder.name, state.selectedFolderId == folder.id, m_chipRow);
        chip->setObjectName(QStringLiteral("historyChip_") + folder.id);
        const QString id = folder.id;
        chip->setOnTap([cubit, id] {
            if (cubit) {
                cubit->selectFolder(id);
            }
        });
        // A long press opens the options for the folder as it was at this rebuild; the next state
        // rebuilds the chips with fresh copies.
        chip->setOnLongPress([this, folder] { showFolderOptions(folder); });
        row->addWidget(chip);
    }
    row->addSpacing(8);
    auto* plus = new HistoryFolderChip(MaterialIcons::add, QString(), m_chipRow);
    plus->setObjectName(QStringLiteral("historyChipCreate"));
    plus->setToolTip(l10n.historyFolderCreateTitle());
    plus->setOnTap([this] { showCreateFolderDialog(); });
    row->addWidget(plus);
    row->addSpacing(8);
    auto* manage = new HistoryFolderChip(MaterialIcons::tune, l10n.historyManageFolders(), m_chipRow);
    manage->setObjectName(QStringLiteral("historyChipManage"));
    manage->setOnTap([this] {
        if (m_onManageFolders) {
            m_onManageFolders();
        }
    });
    row->addWidget(manage);
    row->addStretch(1);
}

void HistoryPage::showCreateFolderDialog() {
    QPointer<HistoryPage> self(this);
    // The flow gets a QPointer to the page, so after the dialog it can tell whether the page still
    // exists.
    spawn(createFolderFlow(self, m_cubit), QStringLiteral("history create folder"));
}

void HistoryPage::showFolderOptions(const DownloadFolderModel& folder) {
    QPointer<HistoryPage> self(this);
    // Rename and Delete picked in the sheet come back through showRenameFolderDialog and
    // confirmDeleteFolder.
    spawn(folderOptionsFlow(self, folder), QStringLiteral("history folder options"));
}

void HistoryPage::showRenameFolderDialog(const DownloadFolderModel& folder) {
    QPointer<HistoryPage> self(this);
    spawn(renameFolderFlow(self, m_cubit, folder), QStringLiteral("history rename folder"));
}

void HistoryPage::confirmDeleteFolder(const DownloadFolderModel& folder) {
    QPointer<HistoryPage> self(this);
    spawn(deleteFolderFlow(self, m_cubit, folder), QStringLiteral("history delete folder"));
}
