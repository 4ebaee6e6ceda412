/*
 * Builds and keeps current the side sheet that moves one history record into a folder. The
 * constructor lays out a grab bar, an empty header widget and a scrolling column of rows, then
 * calls rebuild. rebuild recreates the header and every row from the cubit's current state, and it
 * runs again on each state change of the cubit and on language or palette changes, so texts,
 * colors, folders and the check mark follow them. Each row hands its folder id to the stored
 * choose callback, and the close button pops the sheet from the overlay host.
 */
#include "features/history/presentation/widgets/move_to_folder_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/history/presentation/cubit/history_cubit.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_list_tile.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_circle_icon_button.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/sheet_grab_bar.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"

MoveToFolderSheet::MoveToFolderSheet(QPointer<HistoryCubit> cubit, DownloadHistoryModel record,
                                     std::function<void(std::optional<QString>)> onChoose, QWidget* parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_record(std::move(record)),
      m_onChoose(std::move(onChoose)) {
    setObjectName(QStringLiteral("moveToFolderSheet"));
    // Without a cubit the sheet is neither provided nor connected, and rebuild works from a
    // default-constructed HistoryState instead.
    if (m_cubit) {
        CubitProvider::provide(this, m_cubit.data());
        connect(m_cubit, &CubitBase::stateChanged, this, &MoveToFolderSheet::rebuild);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SheetGrabBar(nullptr, AppPalette::grey300), 0, Qt::AlignHCenter);

    // The header starts empty: rebuild gives it its layout and children, because their texts and
    // colors depend on the translation and the theme.
    m_header = new QWidget();
    column->addWidget(m_header);

    auto* scroll = new TransparentScrollArea();
    scroll->setObjectName(QStringLiteral("moveToFolderList"));
    auto* list = new QWidget();
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(12, 0, 12, 20);
    listColumn->setSpacing(0);
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(0);
    listColumn->addLayout(m_rows);
    listColumn->addStretch(1);
    scroll->setContent(list);  // the sheet's own fill shows through
    column->addWidget(scroll, 1);
    // The first build; later ones come from the state signal and from changeEvent.
    rebuild();
}

void MoveToFolderSheet::rebuild() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    const QColor indigo = QColor::fromRgba(AppPalette::indigo);

    // Header: the title and the round close button.
    delete m_header->layout();
    // The old layout is deleted first so a new one can be set on m_header. Children are hidden at
    // once but deleted later, so a widget whose own handler led to this rebuild is not destroyed
    // while that handler still runs.
    for (QWidget* child : m_header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(18, 16, 18, 12);
    auto* title = new AppText(l10n.historyMoveToFolderTitle(),
                              AppTypography::sora(18, 700).withColor(surfaces.textPrimary), m_header);
    title->setObjectName(QStringLiteral("moveToFolderTitle"));
    head->addWidget(title, 1);
    auto* close = new NeoCircleIconButton(
        new IconView(MaterialIcons::close, 24, surfaces.textPrimary), surfaces.cardMuted,
        [this] { OverlayHost::pop(this); }, m_header);
    close->setObjectName(QStringLiteral("moveToFolderClose"));
    head->addWidget(close);

    // takeAt(0) returns null once the layout is empty, which ends the loop; each layout item is
    // freed here, and its widget is deferred as in the header.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const HistoryState state = m_cubit ? m_cubit->state() : HistoryState();
    // The record as the state holds it now (its folder may have changed meanwhile).
    std::optional<QString> currentFolder = m_record.folderId;
    for (const DownloadHistoryModel& r : state.downloads) {
        if (r.id == m_record.id) {
            currentFolder = r.folderId;
            break;
        }
    }
    AppListTile::Style style;
    style.radius = 16;
    style.titleStyle = AppTypography::sora(15, 500).withColor(surfaces.textPrimary);
    // Each row gets its own handler with the folder id captured by value. The callback is copied
    // before the call, so it stays alive even if the call replaces m_onChoose through setOnChoose.
    const auto choose = [this](std::optional<QString> folderId) {
        return [this, folderId] {
            if (m_onChoose) {
                auto onChoose = m_onChoose;
                onChoose(folderId);
            }
        };
    };
    auto* none = new AppListTile(MaterialIcons::folderOff, QColor::fromRgba(AppPalette::grey500),
                                 l10n.historyNoFolder(), style, choose(std::nullopt));
    none->setObjectName(QStringLiteral("moveToFolderNone"));
    // "No folder" carries the check mark only when the record has no folder id.
    if (!currentFolder) {
        none->setTrailing(MaterialIcons::check, indigo);
    }
    m_rows->addWidget(none);
    // The note sits below the "No folder" row, which is always present.
    if (state.folders.isEmpty()) {
        auto* empty = new AppText(l10n.historyMoveToFolderEmptyMessage(),
                                  AppTypography::sora(12).withColor(surfaces.textSecondary));
        empty->setObjectName(QStringLiteral("moveToFolderEmpty"));
        empty->setWordWrap(true);
        empty->setLogicalAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        empty->setContentsMargins(16, 16, 16, 16);
        m_rows->addWidget(empty);
    }
    for (const DownloadFolderModel& folder : state.folders) {
        auto* row = new AppListTile(MaterialIcons::folder, indigo, folder.name, style, choose(folder.id));
        row->setObjectName(QStringLiteral("moveToFolder_") + folder.id);
        // An optional compares equal to a QString only when it holds the same id, so an empty
        // currentFolder never checks a folder row.
        if (currentFolder == folder.id) {
            row->setTrailing(MaterialIcons::check, indigo);
        }
        m_rows->addWidget(row);
    }
    // New rows show at once, not at the next turn of the event loop.
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget* w = m_rows->itemAt(i)->widget()) {
            w->show();
        }
    }
}

void MoveToFolderSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Both events change what rebuild reads (translated texts, theme surfaces), so the rows are
    // built again rather than patched.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        rebuild();
    }
}

void MoveToFolderSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppThemeContextX::surfaces(this).sheet);
    // Rounded on the left only: the right edge lies on the window's edge.
    const QRectF box(rect());
    QPainterPath path;
    // The path is widened by kCornerRadius past the right edge: for a sheet 300 px wide it spans
    // 320 px, so its right-hand rounded corners fall outside the widget and the right side paints
    // square.
    path.addRoundedRect(box.adjusted(0, 0, kCornerRadius, 0), kCornerRadius, kCornerRadius);
    painter.drawPath(path);
}
