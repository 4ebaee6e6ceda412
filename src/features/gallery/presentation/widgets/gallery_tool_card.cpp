/*
 * Builds the gallery's tool cards and the two entry lists they are made from.
 * galleryToolsPageEntries gives five entries in a fixed order, and galleryToolsSectionEntries
 * keeps the first three and recolours the second. Each GalleryToolCard puts an icon box, a text
 * column and a chevron in a grid on a body widget that it watches. Every resize of that body, and
 * every setTexts call, runs arrange, which compares the body's width with the room the texts need.
 * arrange calls place only when the choice between side by side and stacked changes.
 */
#include "features/gallery/presentation/widgets/gallery_tool_card.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/clamped_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "l10n/app_localizations.h"

namespace {
// Wraps a packed ARGB value so that the palette constants keep their alpha.
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// The 44 x 44 icon box: the tool's colour at 16 % inside a 2-pixel frame.
class ToolIconBox : public QWidget {
public:
    // The fixed 44 x 44 box and a margin-less layout centre the 22-pixel icon, so the frame drawn
    // in paintEvent has equal space around it.
    ToolIconBox(const QColor& accent, const QColor& border, char16_t icon)
        : m_accent(accent), m_border(border) {
        setFixedSize(44, 44);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconView(icon, 22, accent), 0, Qt::AlignCenter);
    }

protected:
    // The fill is the accent at 16 % alpha. The rect is inset by 1 on each side so that the
    // 2-pixel pen, centred on the path, stays inside the widget. The corner radius is 12.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_accent;
        fill.setAlphaF(0.16);
        painter.setPen(QPen(m_border, 2));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }

private:
    QColor m_accent;
    QColor m_border;
};

// A few lines at most, in the theme's secondary text colour.
class SecondaryClampedText : public ClampedText {
public:
    SecondaryClampedText(const QString& text, const TextStyle& style, int maxLines)
        : ClampedText(text, style, maxLines), m_style(style) {}

protected:
    // The theme colour is checked on every paint, so a theme change shows on the next repaint.
    // setTextStyle runs only when the colour differs, so an unchanged theme costs one comparison
    // per paint.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QColor wanted = AppThemeContextX::surfaces(this).textSecondary;
            if (m_style.color != wanted) {
                m_style = m_style.withColor(wanted);
                setTextStyle(m_style);
            }
        }
        return ClampedText::event(event);
    }

private:
    // The last style handed to ClampedText, kept so that each paint can compare its colour with
    // the theme's.
    TextStyle m_style;
};

// A wrapping label that takes the width its column gives it: its longest word never widens
// the card; the card stacks instead.
void letWrapToColumn(AppText* text) {
    // With the Ignored horizontal policy the layout may give the label less than its size hint,
    // and word wrap turns the lost width into extra lines. arrange reads minimumSizeHint
    // separately to decide on stacking.
    text->setWordWrap(true);
    text->setMinimumWidth(0);
    QSizePolicy policy = text->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    text->setSizePolicy(policy);
}

// Must equal ToolIconBox's fixed side. arrange adds it to the chevron size and two gaps to get the
// width the texts cannot use.
constexpr int kIconSide = 44;
constexpr int kGap = 12;
constexpr int kChevronSize = 14;
constexpr int kSectionSubtitleLines = 4;
}  // namespace

// The order matters: galleryToolsSectionEntries takes the first three by position and recolours
// index 1.
QList<GalleryToolEntry> galleryToolsPageEntries(const AppLocalizations& l10n) {
    return {
        {rgba(AppPalette::indigo), MaterialIcons::swapHoriz, l10n.galleryToolConvertSubtitle(),
         l10n.galleryToolConvertTitle(), GalleryEditorTool::convertFormat},
        {rgba(AppPalette::cobalt), MaterialIcons::compress, l10n.galleryToolCompressSubtitle(),
         l10n.galleryToolCompressTitle(), GalleryEditorTool::compress},
        {rgba(AppPalette::coral), MaterialIcons::volumeOff, l10n.galleryToolRemoveAudioSubtitle(),
         l10n.galleryToolRemoveAudioTitle(), GalleryEditorTool::removeAudio},
        {rgba(AppPalette::amber), MaterialIcons::contentCut, l10n.galleryToolTrimSubtitle(),
         l10n.galleryToolTrimTitle(), GalleryEditorTool::trim},
        {rgba(AppPalette::teal), MaterialIcons::brandingWatermark, l10n.galleryToolWatermarkSubtitle(),
         l10n.galleryToolWatermarkTitle(), GalleryEditorTool::watermark},
    };
}

QList<GalleryToolEntry> galleryToolsSectionEntries(const AppLocalizations& l10n) {
    // Keeps Convert, Compress and Remove audio. Index 1 is Compress, so the section's Compress
    // card is teal.
    QList<GalleryToolEntry> entries = galleryToolsPageEntries(l10n).mid(0, 3);
    entries[1].color = rgba(AppPalette::teal);
    return entries;
}

// The page variant passes 3.0 as the last style value and the section variant passes 4.0, which
// makes the section card stand higher.
GalleryToolCard::GalleryToolCard(Variant variant, const GalleryToolEntry& entry, std::function<void()> onTap,
                                 QWidget* parent)
    : GalleryPressButton({QColor(), 14, true, QMargins(14, 14, 14, 14), variant == Variant::page ? 3.0 : 4.0},
                         nullptr, parent),
      m_tool(entry.tool),
      m_accent(entry.color) {
    setSurfaceColor(&AppSurfaces::card);
    // section('.', 1) keeps only the text after the first dot of the tool's text. A text without a
    // dot gives an empty suffix.
    setObjectName(QStringLiteral("galleryToolCard_") + galleryEditorToolText(entry.tool).section('.', 1));
    m_body = new QWidget();
    // The body's resize events reach eventFilter, which re-runs arrange with the new width.
    m_body->installEventFilter(this);
    m_grid = new QGridLayout(m_body);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kGap);
    m_grid->setVerticalSpacing(10);
    // Column 1 takes all the spare width, so when side by side the texts grow and the chevron
    // stays at the trailing edge.
    m_grid->setColumnStretch(1, 1);
    const bool page = variant == Variant::page;
    // The page frames the icon in the tool's own colour and the section frames it in black. The
    // box is filled with the accent either way.
    m_icon = new ToolIconBox(entry.color, page ? entry.color : rgba(AppPalette::black), entry.icon);
    m_texts = new QWidget();
    auto* texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    m_title = new AppText(entry.title, AppTypography::sora(14, 800));
    letWrapToColumn(m_title);
    texts->addWidget(m_title);
    TextStyle subtitleStyle = AppTypography::sora(11, 600).withHeight(1.35);
    if (page) {
        m_subtitle = new AppText(entry.subtitle, subtitleStyle, nullptr, AppText::Tone::Secondary);
        letWrapToColumn(m_subtitle);
        texts->addWidget(m_subtitle);
    } else {
        // Room for the longest translations (German) in a card a third of the section wide.
        m_clampedSubtitle = new SecondaryClampedText(entry.subtitle, subtitleStyle, kSectionSubtitleLines);
        texts->addWidget(m_clampedSubtitle);
    }
    // The colour comes from the secondary tone rather than a fixed QColor. The chevron is mirrored
    // in right-to-left layouts.
    m_chevron = new IconView(MaterialIcons::chevronRight, kChevronSize, QColor());
    m_chevron->setTone(IconView::Tone::Secondary);
    m_chevron->setMatchTextDirection(true);
    m_chevron->setObjectName(QStringLiteral("galleryToolChevron"));
    // The card starts side by side, because arrange never stacks while the width is still 0.
    place(false);
    setChild(m_body);
    setAction(std::move(onTap), shadowOffset(), shadowOffset());
}

void GalleryToolCard::setTexts(const QString& title, const QString& subtitle) {
    m_title->setText(title);
    if (m_subtitle) {
        m_subtitle->setText(subtitle);
    } else {
        m_clampedSubtitle->setText(subtitle);
    }
    // New texts change the longest word, so the layout is checked again against the body's current
    // width.
    arrange(m_body->width());
}

bool GalleryToolCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_body && event->type() == QEvent::Resize) {
        arrange(m_body->width());
    }
    // The event is always passed on, so the body still handles its own resize.
    return GalleryPressButton::eventFilter(watched, event);
}

void GalleryToolCard::arrange(int width) {
    // Side by side the texts get what the icon and the chevron leave; when a word of them is
    // longer than that (a long compound in a narrow window), the icon row goes above them.
    // A wrapping label's minimum width is that of its longest word.
    int word = m_title->minimumSizeHint().width();
    if (m_subtitle) {
        word = std::max(word, m_subtitle->minimumSizeHint().width());
    }
    // The texts get width − 44 − 14 − 24. For a 130-pixel word this means stacking below a width
    // of 212. A width of 0, before the first layout, never stacks.
    const bool stacked = width > 0 && kIconSide + kChevronSize + 2 * kGap + word > width;
    if (stacked != m_stacked) {
        place(stacked);
    }
}

void GalleryToolCard::place(bool stacked) {
    m_stacked = stacked;
    // All three widgets leave the grid before being re-added, so no widget holds two cells. The
    // cast gives the initializer list one element type.
    for (QWidget* part : {m_icon, m_texts, static_cast<QWidget*>(m_chevron)}) {
        m_grid->removeWidget(part);
    }
    if (stacked) {
        m_grid->addWidget(m_icon, 0, 0, Qt::AlignLeading | Qt::AlignVCenter);
        m_grid->addWidget(m_chevron, 0, 2, Qt::AlignVCenter);
        // Stacked, the texts span all three columns of row 1 and so use the card's full width.
        m_grid->addWidget(m_texts, 1, 0, 1, 3);
    } else {
        m_grid->addWidget(m_icon, 0, 0, Qt::AlignVCenter);
        m_grid->addWidget(m_texts, 0, 1);
        m_grid->addWidget(m_chevron, 0, 2, Qt::AlignVCenter);
    }
}

QString GalleryToolCard::titleText() const {
    return m_title->text();
}

QString GalleryToolCard::subtitleText() const {
    return m_subtitle ? m_subtitle->text() : m_clampedSubtitle->text();
}

bool GalleryToolCard::isSubtitleClamped() const {
    // Only the section variant has a clamped subtitle, so a page card always answers false.
    return m_clampedSubtitle && m_clampedSubtitle->isClamped();
}
