/*
 * Builds the light and dark control colour sets from a short list of palette inks per theme, and
 * picks the set for a widget by whether the theme in effect there is dark. fromInks spreads the
 * inks over the roles, so changing one ink moves every role that shares it.
 */
#include "infrastructure/shared/theme/control_theme.h"

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"

namespace {
// fromRgba keeps the alpha byte of the palette value.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

// Replaces the ink's alpha: an alpha of 0.12 becomes about 31 out of 255.
QColor withAlpha(QRgb value, qreal alpha) {
    QColor color = argb(value);
    color.setAlphaF(float(alpha));
    return color;
}

// The few inks a theme's controls are drawn in: a field and its list share one surface and
// one text colour, its border and arrow are the slider's track, the accent fills the track
// up to the thumb and the thumb.
struct ControlInks {
    QRgb surface;
    QRgb text;
    QRgb line;
    QRgb hint;
    QRgb accent;
    qreal haloAlpha;
    QRgb currentFill;
    QRgb currentText;
    QRgb hoverFill;
    QRgb disabledFill;
    QRgb disabledInk;
};

ControlTheme fromInks(const ControlInks& inks) {
    ControlTheme t;
    t.fieldFill = argb(inks.surface);
    t.fieldText = argb(inks.text);
    // The line ink serves the border, the arrow and the slider track alike, and the accent serves
    // the filled track, the thumb and the halo.
    t.fieldBorder = argb(inks.line);
    t.fieldArrow = argb(inks.line);
    t.fieldHint = argb(inks.hint);
    t.listFill = argb(inks.surface);
    t.itemText = argb(inks.text);
    t.currentFill = argb(inks.currentFill);
    t.currentText = argb(inks.currentText);
    t.hoverFill = argb(inks.hoverFill);
    // The hovered row keeps the normal text colour; only its fill changes.
    t.hoverText = argb(inks.text);
    t.track = argb(inks.line);
    t.trackFilled = argb(inks.accent);
    t.thumb = argb(inks.accent);
    t.thumbHalo = withAlpha(inks.accent, inks.haloAlpha);
    t.disabledFill = argb(inks.disabledFill);
    t.disabledInk = argb(inks.disabledInk);
    return t;
}
}  // namespace

// The light halo is the accent at 0.12 alpha and the dark one at 0.2.
ControlTheme ControlTheme::light() {
    return fromInks({.surface = AppPalette::white,
                     .text = AppPalette::black87,
                     .line = AppPalette::slate500,
                     .hint = AppPalette::slate600,
                     .accent = AppPalette::selectedChipBlue,
                     .haloAlpha = 0.12,
                     .currentFill = AppPalette::indigo200,
                     .currentText = AppPalette::indigo700,
                     .hoverFill = AppPalette::periwinkle,
                     .disabledFill = AppPalette::grey300,
                     .disabledInk = AppPalette::grey700});
}

ControlTheme ControlTheme::dark() {
    return fromInks({.surface = AppPalette::nightCard,
                     .text = AppPalette::snow,
                     .line = AppPalette::slate400,
                     .hint = AppPalette::slate400,
                     .accent = AppPalette::lilac,
                     .haloAlpha = 0.2,
                     .currentFill = AppPalette::indigo700,
                     .currentText = AppPalette::white,
                     .hoverFill = AppPalette::nightBorder,
                     .disabledFill = AppPalette::nightBorder,
                     .disabledInk = AppPalette::slate300});
}

// This goes through AppThemeContextX, so a light ThemeScope inside the dark application yields the
// light set.
ControlTheme ControlTheme::of(const QWidget* widget) {
    return AppThemeContextX::theme(widget).isDark() ? dark() : light();
}
