#include "infrastructure/shared/theme/scroll_bar_theme.h"

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"

// A muted handle that darkens (lightens on dark surfaces) while it is used.
ScrollBarTheme ScrollBarTheme::light() {
    return ScrollBarTheme{QColor::fromRgba(AppPalette::slate400), QColor::fromRgba(AppPalette::slate500)};
}

ScrollBarTheme ScrollBarTheme::dark() {
    return ScrollBarTheme{QColor::fromRgba(AppPalette::nightBorder), QColor::fromRgba(AppPalette::slate400)};
}

ScrollBarTheme ScrollBarTheme::of(const QWidget* widget) {
    return AppThemeContextX::theme(widget).isDark() ? dark() : light();
}
