#include "infrastructure/shared/theme/status_theme.h"

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"

namespace {
// The coral tint the failure label lies on, whatever the card beneath.
QColor coralTint() {
    QColor tint = QColor::fromRgba(AppPalette::coral);
    tint.setAlphaF(0.12f);
    return tint;
}
}  // namespace

// A deep red on the light card and page; on the dark ones a pale red, as the coral tint over
// the dark card darkens what it holds.
StatusTheme StatusTheme::light() {
    return StatusTheme{coralTint(), QColor::fromRgba(AppPalette::red700),
                       QColor::fromRgba(AppPalette::red600)};
}

StatusTheme StatusTheme::dark() {
    return StatusTheme{coralTint(), QColor::fromRgba(AppPalette::red300),
                       QColor::fromRgba(AppPalette::coral)};
}

StatusTheme StatusTheme::of(const QWidget* widget) {
    return AppThemeContextX::theme(widget).isDark() ? dark() : light();
}
