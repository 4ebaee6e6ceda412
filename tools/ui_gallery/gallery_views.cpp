/*
 * Builds the gallery's widget trees from the UI kit. buildKitPanel fills a SurfaceFill background
 * with a type scale, surface swatches, framed and round buttons, stock buttons with an input field
 * and progress, and a card beside the loader, all under one theme and layout direction.
 * buildSampleSheet builds side sheet content whose close and download taps pop it from its
 * OverlayHost, with and without a result. buildSamplePage builds a plain page of cards for
 * overlays to lie over. SurfaceFill resolves its colour from the theme at its place on every
 * paint, so a ThemeScope set on it or an ancestor decides what it shows.
 */
#include "gallery_views.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/app_toast.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_circle_icon_button.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/neo_loader.h"
#include "infrastructure/shared/views/overlay_host.h"

namespace {
// fromRgba reads the top byte of the packed value as alpha, so palette constants keep their
// transparency.
QColor argb(QRgb v) {
    return QColor::fromRgba(v);
}

// Items are packed at the start of the row by the trailing stretch instead of spreading over its
// width, and are vertically centred; under a right-to-left direction the QHBoxLayout mirrors their
// order. The returned widget is a child of parent, and the layout reparents every item into it.
QWidget* row(QWidget* parent, const QList<QWidget*>& items, int spacing = 12) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return w;
}

// A glyph of 0 means no icon; otherwise an 18 px icon in the ink colour sits before the label. The
// two stretches keep icon and label centred whatever width the row gives the button.
QWidget* actionButton(const QString& text, QRgb fill, QRgb ink, char16_t glyph = 0) {
    auto* content = new QWidget();
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    if (glyph) {
        layout->addWidget(new IconView(glyph, 18, argb(ink)));
    }
    auto* label = new AppText(text, AppTypography::sora(13, 700).withColor(argb(ink)));
    layout->addWidget(label);
    layout->addStretch(1);
    // Returned as a plain QWidget, but buildSampleSheet casts it back to NeoContainer to attach a
    // tap, so this must stay a NeoContainer.
    return new NeoContainer({argb(fill), 16, true, QMargins(16, 14, 16, 14), 3}, content);
}

AppText* sectionTitle(const QString& text) {
    // Every section heading shares the small label style in the secondary tone.
    return new AppText(text, AppTypography::labelMedium(), nullptr, AppText::Tone::Secondary);
}
}  // namespace

SurfaceFill::SurfaceFill(Role role, QWidget* parent, qreal radius)
    : QWidget(parent), m_role(role), m_radius(radius) {}

// The surfaces are looked up on each paint rather than stored at construction, so a theme set
// after the widget is made, as buildKitPanel does right after creating its panel, still applies.
void SurfaceFill::paintEvent(QPaintEvent*) {
    const AppSurfaces s = AppThemeContextX::surfaces(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Background and Card pick their surfaces by name; the remaining role, Sheet, gets the sheet
    // colour.
    painter.setBrush(m_role == Role::Background ? s.background : m_role == Role::Card ? s.card : s.sheet);
    // With the default radius of 0 this fills a plain rectangle.
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

QWidget* buildKitPanel(const AppTheme& theme, Qt::LayoutDirection direction, const QString& caption) {
    auto* panel = new SurfaceFill(SurfaceFill::Role::Background);
    // The theme is scoped to the panel itself, so the panel's own paint and every child resolve it
    // from here; this is what lets four panels with different themes sit in one window.
    ThemeScope::set(panel, theme);
    panel->setLayoutDirection(direction);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(28, 24, 28, 28);
    layout->setSpacing(14);

    layout->addWidget(new AppText(QStringLiteral("Klipvane UI kit"), AppTypography::headlineSmall()));
    layout->addWidget(new AppText(caption, AppTypography::bodyMedium(), nullptr, AppText::Tone::Secondary));

    // The type scale.
    layout->addWidget(sectionTitle(QStringLiteral("TYPOGRAPHY")));
    // The names carry their size only as text; the sample choice below reads style.size, not these
    // labels.
    const std::pair<const char*, TextStyle> styles[] = {
        {"displayLarge 57", AppTypography::displayLarge()},
        {"headlineLarge 32", AppTypography::headlineLarge()},
        {"headlineSmall 24", AppTypography::headlineSmall()},
        {"titleLarge 22", AppTypography::titleLarge()},
        {"titleMedium 18", AppTypography::titleMedium()},
        {"titleSmall 14", AppTypography::titleSmall()},
        {"bodyLarge 16", AppTypography::bodyLarge()},
        {"bodyMedium 14", AppTypography::bodyMedium()},
        {"bodySmall 12", AppTypography::bodySmall()},
        {"button 16", AppTypography::button()},
        {"labelMedium 12", AppTypography::labelMedium()},
        {"labelSmall 11", AppTypography::labelSmall()},
    };
    auto* type = new QWidget();
    auto* grid = new QGridLayout(type);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    int r = 0;
    for (const auto& [name, style] : styles) {
        grid->addWidget(new AppText(QString::fromLatin1(name), AppTypography::labelSmall(), nullptr,
                                    AppText::Tone::Secondary),
                        r, 0, Qt::AlignVCenter);
        // Styles larger than 40 get a short sample so the big face doesn't force the grid wide;
        // the rest show one line mixing Latin, Arabic, Korean and Thai script to show how each
        // style renders them.
        const QString sample =
            style.size > 40 ? QStringLiteral("Aa Sora") : QStringLiteral("Save videos — سورا 한국 ไทย");
        grid->addWidget(new AppText(sample, style), r, 1, Qt::AlignVCenter);
        ++r;
    }
    // Column 1 takes all spare width, keeping the style names in a tight left column.
    grid->setColumnStretch(1, 1);
    layout->addWidget(type);

    // The surface set.
    layout->addWidget(sectionTitle(QStringLiteral("SURFACES")));
    // These colours are copied from the theme argument at build time, so unlike SurfaceFill the
    // swatches won't follow a later theme change at their place.
    const AppSurfaces s = theme.surfacesOrLight();
    const std::pair<const char*, QColor> swatches[] = {
        {"background", s.background},
        {"card", s.card},
        {"cardMuted", s.cardMuted},
        {"textPrimary", s.textPrimary},
        {"textSecondary", s.textSecondary},
        {"sheet", s.sheet},
        {"border", s.border},
    };
    QList<QWidget*> chips;
    for (const auto& [name, color] : swatches) {
        auto* chip = new QWidget();
        auto* v = new QVBoxLayout(chip);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto* swatch = new QWidget();
        // The empty fixed-size widget gives each swatch a 44 by 32 area for the container to fill.
        swatch->setFixedSize(44, 32);
        v->addWidget(new NeoContainer({color, 8, false, QMargins(), 2}, swatch), 0, Qt::AlignHCenter);
        v->addWidget(new AppText(QString::fromLatin1(name), AppTypography::sora(9, 600), nullptr,
                                 AppText::Tone::Secondary),
                     0, Qt::AlignHCenter);
        chips << chip;
    }
    layout->addWidget(row(panel, chips, 8));

    // Framed buttons and round icon buttons.
    layout->addWidget(sectionTitle(QStringLiteral("NEO CONTAINER · NEO CIRCLE ICON BUTTON")));
    layout->addWidget(row(panel, {actionButton(QStringLiteral("Download"), AppPalette::indigo,
                                               AppPalette::white, MaterialIcons::download),
                                  actionButton(QStringLiteral("Create folder"), AppPalette::sunflower,
                                               AppPalette::black, MaterialIcons::add),
                                  actionButton(QStringLiteral("Delete"), AppPalette::coral, AppPalette::white,
                                               MaterialIcons::deleteOutline)}));
    auto* back = new IconView(MaterialIcons::arrowBack, 20, argb(AppPalette::black));
    // The back arrow is the one icon set to match text direction, so the right-to-left panels show
    // it following the layout.
    back->setMatchTextDirection(true);
    layout->addWidget(
        row(panel, {new NeoCircleIconButton(back, argb(AppPalette::white), [] {}),
                    new NeoCircleIconButton(new IconView(MaterialIcons::add, 20, argb(AppPalette::black)),
                                            argb(AppPalette::sunflower), [] {}),
                    new NeoCircleIconButton(
                        new IconView(MaterialIcons::close, 18, argb(AppPalette::white)),
                        argb(AppPalette::coral), [] {}, nullptr, QMargins(7, 7, 7, 7)),
                    new NeoCircleIconButton(new IconView(MaterialIcons::refresh, 30, argb(AppPalette::black)),
                                            argb(AppPalette::teal), [] {})}));

    // The theme's stock buttons, an input field and the progress indicator.
    layout->addWidget(sectionTitle(QStringLiteral("BUTTONS · INPUT · PROGRESS")));
    auto* field = new QLineEdit();
    field->setPlaceholderText(QStringLiteral("Paste a link"));
    auto* fieldBox = new NeoContainer({Qt::white, 14, false, QMargins(), 3}, field);
    // Like the card below and the sample page's cards, the white fill is passed and then the
    // member pointer &AppSurfaces::card names which theme surface the container should use.
    fieldBox->setSurfaceColor(&AppSurfaces::card);
    fieldBox->setMinimumWidth(200);
    layout->addWidget(
        row(panel, {new AppButton(QStringLiteral("Elevated"), AppButton::Variant::Elevated, [] {}),
                    new AppButton(QStringLiteral("Outlined"), AppButton::Variant::Outlined, [] {}),
                    new AppButton(QStringLiteral("Text"), AppButton::Variant::Text, [] {}),
                    new CircularProgress(28, 3)}));
    // The field is added on its own line below the button row, not inside it.
    layout->addWidget(fieldBox);

    // A card in the theme's card colour, and the loader as the loading overlay shows it.
    layout->addWidget(sectionTitle(QStringLiteral("CARD · NEO LOADER")));
    auto* cardBody = new QWidget();
    auto* cardLayout = new QVBoxLayout(cardBody);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(6);
    cardLayout->addWidget(new AppText(QStringLiteral("A card on the page"), AppTypography::titleMedium()));
    auto* body = new AppText(
        QStringLiteral("Cards read card, textPrimary and textSecondary from the theme at their place."),
        AppTypography::bodySmall(), nullptr, AppText::Tone::Secondary);
    body->setWordWrap(true);
    cardLayout->addWidget(body);
    auto* card = new NeoContainer({s.card, 20, false, QMargins(18, 16, 18, 16), 4}, cardBody);
    card->setSurfaceColor(&AppSurfaces::card);
    auto* loaderCard = new NeoContainer({argb(AppPalette::white), 16, false, QMargins(40, 32, 40, 32), 5},
                                        new NeoLoader(QStringLiteral("Preparing…")));
    // The card and loader sit side by side with 20 px between them; the stretch after them keeps
    // spare height at the panel's bottom.
    layout->addWidget(row(panel, {card, loaderCard}, 20));
    layout->addStretch(1);
    // The field's text colour comes from the same theme surfaces s used for the swatches, not from
    // the panel's place.
    AppInputStyle::apply(field, AppTypography::bodyMedium().withColor(s.textPrimary));
    return panel;
}

QWidget* buildSampleSheet(QWidget* parent) {
    // The sheet is made as a child of the parent it is given, and both taps capture it so they can
    // pop exactly this sheet.
    auto* sheet = new SurfaceFill(SurfaceFill::Role::Sheet, parent);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto* close = new NeoCircleIconButton(new IconView(MaterialIcons::close, 18, argb(AppPalette::black)),
                                          argb(AppPalette::white), [sheet] { OverlayHost::pop(sheet); });
    auto* title = new AppText(QStringLiteral("Choose a format"), AppTypography::titleLarge());
    auto* header = new QHBoxLayout();
    header->addWidget(title, 1);
    header->addWidget(close);
    layout->addLayout(header);
    auto* note = new AppText(
        QStringLiteral("A long title from outside <b>stays plain text</b> and wraps inside the panel."),
        AppTypography::bodyMedium(), nullptr, AppText::Tone::Secondary);
    note->setWordWrap(true);
    layout->addWidget(note);
    // The format options are display only: none has a tap, and the download always answers "1080p"
    // whichever one is shown.
    for (const char* label : {"1080p", "720p", "MP3 320kbps"}) {
        auto* text = new AppText(QString::fromLatin1(label), AppTypography::titleSmall());
        auto* option = new NeoContainer({Qt::white, 14, true, QMargins(16, 14, 16, 14), 3}, text);
        option->setSurfaceColor(&AppSurfaces::cardMuted);
        layout->addWidget(option);
    }
    layout->addStretch(1);
    auto* download = actionButton(QStringLiteral("Download"), AppPalette::indigo, AppPalette::white,
                                  MaterialIcons::download);
    // The static_cast holds only because actionButton builds and returns a NeoContainer.
    static_cast<NeoContainer*>(download)->setOnTap(
        [sheet] { OverlayHost::pop(sheet, QStringLiteral("1080p")); });
    layout->addWidget(download);
    return sheet;
}

QWidget* buildSamplePage() {
    auto* page = new SurfaceFill(SurfaceFill::Role::Background);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 36, 40, 36);
    layout->setSpacing(18);
    layout->addWidget(new AppText(QStringLiteral("Home"), AppTypography::headlineMedium()));
    layout->addWidget(new AppText(QStringLiteral("Paste a link to save its video or audio."),
                                  AppTypography::bodyLarge(), nullptr, AppText::Tone::Secondary));
    for (int i = 0; i < 3; ++i) {
        // The cards are titled 1 to 3, since arg receives i + 1.
        auto* text = new AppText(QStringLiteral("Download %1 — a card of the history").arg(i + 1),
                                 AppTypography::titleSmall());
        auto* card = new NeoContainer({Qt::white, 20, false, QMargins(20, 22, 20, 22), 4}, text);
        // Same pattern as the kit's card: a white fill, then the card surface named by member
        // pointer.
        card->setSurfaceColor(&AppSurfaces::card);
        layout->addWidget(card);
    }
    layout->addStretch(1);
    return page;
}
