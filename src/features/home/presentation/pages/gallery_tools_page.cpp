/*
 * Builds a scrollable page of five tool cards, two to a ResponsiveRow. Each card is an icon tile
 * with a title and a subtitle. kEntries fixes the order of tools, icons and colours. The
 * constructor keeps each card's two text views in m_cards in that same order. retranslate fills
 * them from the localisation catalogue by position, both at construction and on every language
 * change. Tapping a card starts the callback for its tool without waiting for it to finish.
 */
#include "features/home/presentation/pages/gallery_tools_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/theme/app_palette.h"
#include "app/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/responsive_row.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
// One card's tool, icon glyph and tile colour; the colour is kept as a QRgb and made into a QColor
// when the card is built.
struct ToolEntry {
    GalleryEditorTool tool;
    char16_t icon;
    QRgb color;
};

// The minimum width handed to each ResponsiveRow for its cards.
constexpr int kMinCardWidth = 220;

// Order matters: retranslate's text pairs follow this order by index. A tool added or moved here
// needs its texts at the same place there.
const ToolEntry kEntries[] = {
    {GalleryEditorTool::convertFormat, MaterialIcons::swapHoriz, AppPalette::indigo},
    {GalleryEditorTool::compress, MaterialIcons::compress, AppPalette::cobalt},
    {GalleryEditorTool::removeAudio, MaterialIcons::volumeOff, AppPalette::coral},
    {GalleryEditorTool::trim, MaterialIcons::contentCut, AppPalette::amber},
    {GalleryEditorTool::watermark, MaterialIcons::brandingWatermark, AppPalette::teal},
};
}  // namespace

GalleryToolsPage::GalleryToolsPage(ToolCallback onToolSelected, bool showAppBar, QWidget* parent)
    : QWidget(parent), m_onToolSelected(std::move(onToolSelected)) {
    Q_UNUSED(showAppBar);
    setObjectName(QStringLiteral("galleryToolsPage"));
    // The cards scroll when the window is low, and pair up only while both fit side by side.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("galleryToolsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget();
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    scroll->setWidget(column);
    outer->addWidget(scroll);
    ResponsiveRow* pair = nullptr;
    int index = 0;
    for (const ToolEntry& entry : kEntries) {
        auto* body = new QWidget();
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        row->addWidget(
            new NeoContainer({QColor::fromRgba(entry.color), 12, false, QMargins(10, 10, 10, 10), 2},
                             new IconView(entry.icon, 24, QColor::fromRgba(AppPalette::white))));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(4);
        // Created with empty text; retranslate at the end of the constructor fills it and the
        // subtitle.
        auto* title = new AppText(QString(), AppTypography::sora(15, 700));
        title->setWordWrap(true);
        auto* subtitle = new AppText(QString(), AppTypography::sora(12), nullptr, AppText::Tone::Secondary);
        subtitle->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto* card = new NeoContainer({QColor(), 16, true, QMargins(16, 16, 16, 16), 3}, body);
        card->setSurfaceColor(&AppSurfaces::card);
        const GalleryEditorTool tool = entry.tool;
        // Each card captures its own tool by value. spawn starts the returned task and returns at
        // once. An empty callback makes the tap do nothing.
        card->setOnTap([this, tool] {
            if (m_onToolSelected) {
                spawn(m_onToolSelected(tool), QStringLiteral("GalleryToolsPage"));
            }
        });
        // Even indices open a new row. With five entries, cards 0 and 1 share a row, 2 and 3 share
        // the next, and card 4 starts a third row alone.
        if (index % 2 == 0) {
            pair = new ResponsiveRow(16, kMinCardWidth);
            layout->addWidget(pair);
        }
        pair->addWidget(card);
        m_cards.append(std::make_pair(title, subtitle));
        ++index;
    }
    // An odd count leaves the last row with one card; with five entries, index is 5 here.
    if (index % 2 == 1) {
        // A lone last card keeps the width of the others.
        auto* filler = new QWidget();
        filler->setMinimumWidth(0);
        pair->addWidget(filler);
    }
    // The stretch keeps the rows at the top when the page is taller than the cards.
    layout->addStretch(1);
    retranslate();
}

void GalleryToolsPage::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const std::pair<QString, QString> texts[] = {
        {l10n.galleryToolConvertTitle(), l10n.galleryToolConvertSubtitle()},
        {l10n.galleryToolCompressTitle(), l10n.galleryToolCompressSubtitle()},
        {l10n.galleryToolRemoveAudioTitle(), l10n.galleryToolRemoveAudioSubtitle()},
        {l10n.galleryToolTrimTitle(), l10n.galleryToolTrimSubtitle()},
        {l10n.galleryToolWatermarkTitle(), l10n.galleryToolWatermarkSubtitle()},
    };
    // Both arrays hold five entries. The bound comes from m_cards, so texts must have at least as
    // many pairs.
    for (int i = 0; i < m_cards.size(); ++i) {
        m_cards[i].first->setText(texts[i].first);
        m_cards[i].second->setText(texts[i].second);
    }
}

void GalleryToolsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Qt sends LanguageChange to widgets when a translator is installed or removed; the page then
    // refills every card's texts.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
