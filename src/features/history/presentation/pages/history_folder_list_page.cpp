#include "features/history/presentation/pages/history_folder_list_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/theme/app_palette.h"
#include "app/theme/app_typography.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "l10n/app_localizations.h"

HistoryFolderListPage::HistoryFolderListPage(bool showScaffold,
                                             std::function<void(const DownloadFolderModel&)> onOpenFolder,
                                             QWidget* parent)
    : QWidget(parent), m_onOpenFolder(std::move(onOpenFolder)) {
    Q_UNUSED(showScaffold);
    setObjectName(QStringLiteral("historyFolderListPage"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(24, 24, 24, 24);
    m_rows->setSpacing(12);
}

bool HistoryFolderListPage::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        bind();
    }
    // The rows are built from the catalogue.
    if (event->type() == QEvent::LanguageChange) {
        rebuild();
    }
    return QWidget::event(event);
}

void HistoryFolderListPage::bind() {
    HistoryCubit* cubit = CubitProvider::of<HistoryCubit>(this);
    if (cubit == m_cubit) {
        return;
    }
    if (m_cubit) {
        disconnect(m_cubit, nullptr, this, nullptr);
    }
    m_cubit = cubit;
    if (cubit) {
        connect(cubit, &CubitBase::stateChanged, this, &HistoryFolderListPage::rebuild);
    }
    rebuild();
}

void HistoryFolderListPage::rebuild() {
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
    const AppLocalizations& l10n = AppLocalizations::of(this);
    if (state.folders.isEmpty()) {
        m_rows->addWidget(new AppText(l10n.historyFoldersEmptyTitle(), AppTypography::sora(14), nullptr,
                                      AppText::Tone::Secondary));
    }
    for (const DownloadFolderModel& folder : state.folders) {
        int count = 0;
        for (const DownloadHistoryModel& record : state.downloads) {
            count += record.folderId == folder.id ? 1 : 0;
        }
        auto* body = new QWidget();
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new IconView(MaterialIcons::folder, 24, QColor::fromRgba(AppPalette::indigo)));
        row->addWidget(new AppText(folder.name, AppTypography::sora(14, 700)), 1);
        row->addWidget(new AppText(l10n.historyFolderItemsCount(count), AppTypography::sora(12), nullptr,
                                   AppText::Tone::Secondary));
        auto* card = new NeoContainer({QColor(), 14, true, QMargins(14, 12, 14, 12), 3}, body);
        card->setSurfaceColor(&AppSurfaces::card);
        auto open = m_onOpenFolder;
        card->setOnTap([open, folder] {
            if (open) {
                open(folder);
            }
        });
        m_rows->addWidget(card);
    }
    m_rows->addStretch(1);
}
