// The sidebar in the frame's left box. For now the plain column of the two navigation
// entries and the collapse button; the settings and download-folder cards come with it later.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/theme/app_palette.h"
#include "app/theme/app_typography.h"
#include "features/history/presentation/pages/history_page.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_sidebar_area.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_circle_icon_button.h"
#include "infrastructure/shared/views/neo_container.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
struct NavEntry {
    int index;
    char16_t icon;
    QRgb accent;
};
}  // namespace

QWidget* HomePage::buildDesktopSidebar(int selectedIndex, bool compact) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QPointer<HomePage> self(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* toggleIcon = new IconView(compact ? MaterialIcons::keyboardDoubleArrowRight : MaterialIcons::keyboardDoubleArrowLeft,
                                    20, QColor::fromRgba(AppPalette::black));
    toggleIcon->setMatchTextDirection(true);
    auto* toggle = new NeoCircleIconButton(toggleIcon, QColor::fromRgba(AppPalette::periwinkle), [self, compact] {
        if (self) {
            self->setMacosSidebarCollapsed(!compact);
        }
    });
    toggle->setObjectName(QStringLiteral("sidebarToggle"));
    toggle->setToolTip(compact ? l10n.homeShowSidebar() : l10n.homeHideSidebar());
    auto* head = new QHBoxLayout();
    if (!compact) {
        head->addWidget(new AppText(QStringLiteral("Klipvane"), AppTypography::sora(20, 800)), 1);
    }
    head->addWidget(toggle, 0, compact ? Qt::AlignHCenter : Qt::AlignRight);
    column->addLayout(head);
    column->addSpacing(8);
    if (!compact) {
        column->addWidget(new AppText(l10n.sidebarNavigation(), AppTypography::sora(14, 700), nullptr,
                                      AppText::Tone::Secondary));
    }

    const NavEntry entries[] = {{0, MaterialIcons::home, AppPalette::coral}, {1, MaterialIcons::history, AppPalette::teal}};
    for (const NavEntry& entry : entries) {
        const bool selected = entry.index == selectedIndex;
        const QString label = entry.index == 0 ? l10n.navHome() : l10n.navHistory();
        auto* content = new QWidget();
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        const QColor ink = selected ? QColor(Qt::black) : QColor();
        row->addWidget(new IconView(entry.icon, 22, ink));
        if (!compact) {
            auto* text = new AppText(label, selected ? AppTypography::sora(14, 700).withColor(Qt::black)
                                                     : AppTypography::sora(14, 700));
            row->addWidget(text, 1);
        }
        auto* item = new NeoContainer({QColor::fromRgba(entry.accent), 14, true,
                                       compact ? QMargins(12, 12, 12, 12) : QMargins(16, 12, 16, 12), 3},
                                      content);
        item->setObjectName(entry.index == 0 ? QStringLiteral("sidebarHome") : QStringLiteral("sidebarHistory"));
        if (!selected) {
            item->setSurfaceColor(&AppSurfaces::card);
        }
        item->setToolTip(label);
        item->setCursor(Qt::PointingHandCursor);
        const int target = entry.index;
        item->setOnTap([self, target] {
            if (self) {
                spawn(self->requestDesktopNavigation(target), QStringLiteral("HomePage"));
            }
        });
        column->addWidget(item, 0, compact ? Qt::AlignHCenter : Qt::Alignment());
    }
    column->addStretch(1);

    auto* sidebar = new NeoContainer({QColor(), 24, false, compact ? QMargins(14, 20, 14, 20) : QMargins(20, 20, 20, 20), 4},
                                     body);
    sidebar->setObjectName(QStringLiteral("desktopSidebar"));
    sidebar->setSurfaceColor(&AppSurfaces::card);
    return sidebar;
}

void HomePage::setMacosSidebarCollapsed(bool collapsed) {
    if (collapsed == m_macosSidebarCollapsed) {
        return;
    }
    m_macosSidebarCollapsed = collapsed;
    m_sidebarArea->setCollapsed(collapsed);
    rebuildSidebar();
    // The history lays its records out in masonry while the sidebar is collapsed.
    if (auto* history = qobject_cast<HistoryPage*>(m_tabContent.data())) {
        history->setUseStaggeredLayout(collapsed);
    }
}

QCoro::Task<> HomePage::loadMacosSidebarPreference() { co_return; }

QCoro::Task<> HomePage::loadDesktopStoragePath() { co_return; }
