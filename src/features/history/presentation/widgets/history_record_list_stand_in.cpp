/*
 * Shows history records as one card per record in a scroll column, read from the HistoryCubit
 * provided above it. bind() finds that cubit whenever the widget is reparented or shown and ties
 * its stateChanged to rebuild(), which throws away every row and builds them again, filtered to
 * one folder. In selection mode a card's tap toggles its record through the cubit; otherwise
 * completed media get an Edit button that hands a copy of the record to the opener callback.
 */
#include "features/history/presentation/widgets/history_record_list_stand_in.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/theme/app_palette.h"
#include "app/theme/app_typography.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "infrastructure/shared/media/media_kind.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "l10n/app_localizations.h"

HistoryRecordListStandIn::HistoryRecordListStandIn(std::optional<QString> folderId,
                                                   std::function<void(const DownloadHistoryModel&)> onOpenEditor,
                                                   QWidget* parent)
    : QScrollArea(parent), m_folderId(std::move(folderId)), m_onOpenEditor(std::move(onOpenEditor)) {
    setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so cards never scroll sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* column = new QWidget();
    m_rows = new QVBoxLayout(column);
    m_rows->setContentsMargins(24, 16, 24, 24);
    m_rows->setSpacing(12);
    setWidget(column);
    column->setAutoFillBackground(false);  // the panel's own fill shows through
}

bool HistoryRecordListStandIn::event(QEvent* event) {
    // The cubit is found through the ancestors, so a new parent or a first show may reach a
    // different one.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        bind();
    }
    // The rows are built from the catalogue.
    if (event->type() == QEvent::LanguageChange) {
        rebuild();
    }
    return QScrollArea::event(event);
}

// The same cubit returns early, so repeated events neither connect twice nor rebuild. No cubit
// leaves the column empty.
void HistoryRecordListStandIn::bind() {
    HistoryCubit* cubit = CubitProvider::of<HistoryCubit>(this);
    if (cubit == m_cubit) {
        return;
    }
    if (m_cubit) {
        disconnect(m_cubit, nullptr, this, nullptr);
    }
    m_cubit = cubit;
    if (cubit) {
        connect(cubit, &CubitBase::stateChanged, this, &HistoryRecordListStandIn::rebuild);
    }
    rebuild();
}

void HistoryRecordListStandIn::rebuild() {
    // Also removes the trailing stretch, a layout item with no widget. Deleting later lets a
    // rebuild that starts inside a card's own tap handler return through a card that still exists.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!m_cubit) {
        return;
    }
    const HistoryState& state = m_cubit->state();
    // A folder given to the list wins over the state's selected one; neither shows every record.
    const std::optional<QString> folder = m_folderId ? m_folderId : state.selectedFolderId;
    const QString untitled = AppLocalizations::of(this).homeUntitled();
    for (const DownloadHistoryModel& record : state.downloads) {
        if (folder && record.folderId != folder) {
            continue;
        }
        auto* body = new QWidget();
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        const bool selected = state.isSelectionMode && state.selectedItemIds.contains(record.id);
        if (state.isSelectionMode) {
            row->addWidget(new IconView(selected ? MaterialIcons::checkCircle : MaterialIcons::check, 22,
                                        QColor::fromRgba(selected ? AppPalette::indigo : AppPalette::slate400)));
        }
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(new AppText(record.title.value_or(untitled), AppTypography::sora(14, 700)));
        texts->addWidget(new AppText(record.format + QStringLiteral(" · ") + downloadStatusName(record.status),
                                     AppTypography::sora(12), nullptr, AppText::Tone::Secondary));
        row->addLayout(texts, 1);
        const bool editable = record.status == DownloadStatus::completed &&
                              (MediaKind::isVideoPath(record.savePath) || MediaKind::isAudioPath(record.savePath));
        if (editable && !state.isSelectionMode && m_onOpenEditor) {
            // The callback and record are copied into the button, so it does not depend on this
            // widget or the state's list after a rebuild.
            auto open = m_onOpenEditor;
            row->addWidget(new AppButton(AppLocalizations::of(this).historyEdit(), AppButton::Variant::Text, [open, record] { open(record); }));
        }
        auto* card = new NeoContainer({QColor(), 14, state.isSelectionMode, QMargins(14, 12, 14, 12), 3}, body);
        card->setSurfaceColor(&AppSurfaces::card);
        if (state.isSelectionMode) {
            // A tap after the cubit is gone does nothing.
            QPointer<HistoryCubit> cubit = m_cubit;
            const QString id = record.id;
            card->setOnTap([cubit, id] {
                if (cubit) {
                    cubit->toggleItemSelection(id);
                }
            });
        }
        m_rows->addWidget(card);
    }
    // Keeps a short list at the top instead of spread over the height.
    m_rows->addStretch(1);
}
