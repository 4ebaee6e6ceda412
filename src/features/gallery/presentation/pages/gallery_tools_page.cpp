/*
 * Builds the page listing the gallery tools as a column of cards, optionally under a title, inside
 * a transparent scroll area. Each card's tap hands its tool to the callback without waiting, and a
 * language change refreshes every card's texts from the same entry list the cards were built from.
 */
#include "features/gallery/presentation/pages/gallery_tools_page.h"

#include <QEvent>
#include <QVBoxLayout>

#include "features/gallery/presentation/widgets/gallery_tool_card.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

GalleryToolsPage::GalleryToolsPage(ToolCallback onToolSelected, bool showAppBar, QWidget* parent)
    : QWidget(parent), m_onToolSelected(std::move(onToolSelected)) {
    setObjectName(QStringLiteral("galleryToolsPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (showAppBar) {
        auto* title =
            new AppText(AppLocalizations::of(this).galleryToolsAllTitle(), AppTypography::sora(18, 800));
        title->setObjectName(QStringLiteral("galleryToolsPageTitle"));
        title->setContentsMargins(18, 14, 18, 0);
        outer->addWidget(title);
    }
    auto* list = new QWidget();
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(12);
    // Each card captures its tool by value, so the tap handler never reads the loop's entry after
    // the loop has moved on.
    for (const GalleryToolEntry& entry : galleryToolsPageEntries(AppLocalizations::of(this))) {
        const GalleryEditorTool tool = entry.tool;
        auto* card = new GalleryToolCard(GalleryToolCard::Variant::page, entry, [this, tool] {
            if (m_onToolSelected) {
                // The card does not wait on the returned task, so the page stays responsive while
                // a tool run goes on; an empty callback makes taps do nothing.
                spawn(m_onToolSelected(tool), QStringLiteral("GalleryToolsPage"));
            }
        });
        column->addWidget(card);
        m_cards << card;
    }
    column->addStretch(1);
    auto* scroll = new TransparentScrollArea(this);
    scroll->setContent(list);
    outer->addWidget(scroll, 1);
    retranslate();
}

void GalleryToolsPage::retranslate() {
    // Cards are matched to entries by position, so this relies on the entry list keeping the count
    // and order it had when the cards were built.
    const QList<GalleryToolEntry> entries = galleryToolsPageEntries(AppLocalizations::of(this));
    for (int i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setTexts(entries[i].title, entries[i].subtitle);
    }
}

void GalleryToolsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
