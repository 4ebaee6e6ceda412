#include "infrastructure/shared/theme/focus_ring_theme.h"

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"

// Dark indigo stands out on the light surfaces and on the accent fills; on the dark
// surfaces the yellow does.
FocusRingTheme FocusRingTheme::light() {
    return FocusRingTheme{QColor::fromRgba(AppPalette::indigo700), 2, 2};
}

FocusRingTheme FocusRingTheme::dark() {
    return FocusRingTheme{QColor::fromRgba(AppPalette::sunflower), 2, 2};
}

FocusRingTheme FocusRingTheme::of(const QWidget* widget) {
    return AppThemeContextX::theme(widget).isDark() ? dark() : light();
}
