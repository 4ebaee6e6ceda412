#include "features/home/presentation/widgets/home_gallery_tools_section.h"

#include <QEvent>
#include <QHBoxLayout>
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
struct ToolEntry {
    GalleryEditorTool tool;
    char16_t icon;
    QRgb color;
};

constexpr int kMinCardWidth = 140;

const ToolEntry kEntries[] = {
    {GalleryEditorTool::convertFormat, MaterialIcons::swapHoriz, AppPalette::indigo},
    {GalleryEditorTool::compress, MaterialIcons::compress, AppPalette::teal},
    {GalleryEditorTool::removeAudio, MaterialIcons::volumeOff, AppPalette::coral},
};
}  // namespace

HomeGalleryToolsSection::HomeGalleryToolsSection(ToolCallback onToolSelected, QWidget* parent)
    : QWidget(parent), m_onToolSelected(std::move(onToolSelected)) {
    setObjectName(QStringLiteral("homeGalleryToolsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* head = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    m_title = new AppText(QString(), AppTypography::sora(18, 700));
    m_title->setWordWrap(true);
    m_subtitle = new AppText(QString(), AppTypography::sora(12), nullptr, AppText::Tone::Secondary);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    head->addLayout(titles, 1);
    m_showAll =
        new AppText(QString(), AppTypography::sora(13, 700).withColor(QColor::fromRgba(AppPalette::indigo)));
    auto* showAll = new NeoContainer(
        {QColor::fromRgba(AppPalette::periwinkle), 12, true, QMargins(12, 8, 12, 8), 2}, m_showAll);
    showAll->setOnTap([this] { select(GalleryEditorTool::all); });
    head->addWidget(showAll, 0, Qt::AlignVCenter);
    layout->addLayout(head);
    layout->addSpacing(14);

    // Three cards side by side; stacked when each would be too narrow for its texts.
    auto* cards = new ResponsiveRow(14, kMinCardWidth);
    for (const ToolEntry& entry : kEntries) {
        auto* body = new QWidget();
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(
            new NeoContainer({QColor::fromRgba(entry.color), 12, false, QMargins(8, 8, 8, 8), 2},
                             new IconView(entry.icon, 22, QColor::fromRgba(AppPalette::black))),
            0, Qt::AlignLeft);
        auto* title = new AppText(QString(), AppTypography::sora(14, 700));
        title->setWordWrap(true);
        auto* subtitle = new AppText(QString(), AppTypography::sora(11), nullptr, AppText::Tone::Secondary);
        subtitle->setWordWrap(true);
        column->addWidget(title);
        column->addWidget(subtitle);
        column->addStretch(1);
        auto* card = new NeoContainer({QColor(), 16, true, QMargins(14, 14, 14, 14), 3}, body);
        card->setSurfaceColor(&AppSurfaces::card);
        const GalleryEditorTool tool = entry.tool;
        card->setOnTap([this, tool] { select(tool); });
        cards->addWidget(card);
        m_cards.append(std::make_pair(title, subtitle));
    }
    layout->addWidget(cards);
    retranslate();
}

void HomeGalleryToolsSection::select(GalleryEditorTool tool) {
    if (m_onToolSelected) {
        spawn(m_onToolSelected(tool), QStringLiteral("HomeGalleryToolsSection"));
    }
}

void HomeGalleryToolsSection::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_title->setText(l10n.galleryToolsTitle());
    m_subtitle->setText(l10n.galleryToolsSectionSubtitle());
    m_showAll->setText(l10n.galleryToolsShowAll());
    const std::pair<QString, QString> texts[] = {
        {l10n.galleryToolConvertTitle(), l10n.galleryToolConvertSubtitle()},
        {l10n.galleryToolCompressTitle(), l10n.galleryToolCompressSubtitle()},
        {l10n.galleryToolRemoveAudioTitle(), l10n.galleryToolRemoveAudioSubtitle()},
    };
    for (int i = 0; i < m_cards.size(); ++i) {
        m_cards[i].first->setText(texts[i].first);
        m_cards[i].second->setText(texts[i].second);
    }
}

void HomeGalleryToolsSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
