/*
 * Builds the light and dark AppTheme from the fixed palette, the typography styles and a colour
 * scheme seeded from the accent. build fills every token group from one brightness flag. light()
 * and dark() call it again each time and return a new value. The surface set is copied in last
 * from AppSurfaces; it is the only part the active theme later blends.
 */
#include "infrastructure/shared/theme/app_theme.h"

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"

namespace {
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

TextTheme buildTextTheme(bool isLight) {
    // Primary text is midnight on light and snow on dark; secondary text is slate500 or slate400.
    // bodySmall, labelMedium and labelSmall take the secondary colour, and every other style takes
    // the primary.
    const QColor primary = argb(isLight ? AppPalette::midnight : AppPalette::snow);
    const QColor secondary = argb(isLight ? AppPalette::slate500 : AppPalette::slate400);
    TextTheme t;
    t.displayLarge = AppTypography::displayLarge().withColor(primary);
    t.displayMedium = AppTypography::displayMedium().withColor(primary);
    t.displaySmall = AppTypography::displaySmall().withColor(primary);
    t.headlineLarge = AppTypography::headlineLarge().withColor(primary);
    t.headlineMedium = AppTypography::headlineMedium().withColor(primary);
    t.headlineSmall = AppTypography::headlineSmall().withColor(primary);
    t.titleLarge = AppTypography::titleLarge().withColor(primary);
    t.titleMedium = AppTypography::titleMedium().withColor(primary);
    t.titleSmall = AppTypography::titleSmall().withColor(primary);
    t.bodyLarge = AppTypography::bodyLarge().withColor(primary);
    t.bodyMedium = AppTypography::bodyMedium().withColor(primary);
    t.bodySmall = AppTypography::bodySmall().withColor(secondary);
    // labelLarge is built from the titleSmall style, not from a label style.
    t.labelLarge = AppTypography::titleSmall().withColor(primary);
    t.labelMedium = AppTypography::labelMedium().withColor(secondary);
    t.labelSmall = AppTypography::labelSmall().withColor(secondary);
    return t;
}

AppTheme build(bool isLight) {
    const Brightness brightness = isLight ? Brightness::Light : Brightness::Dark;
    AppTheme theme;
    theme.brightness = brightness;
    // The seeded scheme supplies every other role. primary, secondary, error and surface are
    // overwritten with fixed colours straight after.
    theme.colorScheme = ColorScheme::fromSeed(argb(AppPalette::indigo), brightness);
    theme.colorScheme.primary = argb(AppPalette::indigo);
    theme.colorScheme.secondary = argb(AppPalette::sunflower);
    theme.colorScheme.error = argb(AppPalette::coral);
    theme.colorScheme.surface = argb(isLight ? AppPalette::white : AppPalette::nightCard);
    theme.fontFamily = AppTypography::fontFamily();
    // mid(1) drops the first entry of the typography's family list and keeps the rest as
    // fallbacks.
    theme.fontFallbacks = AppTypography::fontFamilies().mid(1);
    theme.scaffoldBackground = argb(isLight ? AppPalette::lavender : AppPalette::midnight);
    theme.textTheme = buildTextTheme(isLight);

    // The app bar is indigo with white title text in both brightnesses.
    theme.appBar = AppBarTheme{argb(AppPalette::indigo), argb(AppPalette::white), 0, true,
                               AppTypography::titleLarge().withColor(argb(AppPalette::white))};
    theme.card = CardTheme{argb(isLight ? AppPalette::white : AppPalette::nightCard), 0};

    // Outlines are black on light and grey700 on dark. The accent is indigo on light and violet on
    // dark, and text buttons, outlined buttons and the bottom navigation all read it. On dark, the
    // elevated button's second colour is the seeded scheme's surfaceContainerHighest, not the
    // nightCard surface.
    const QColor outline = argb(isLight ? AppPalette::black : AppPalette::grey700);
    const QColor accent = argb(isLight ? AppPalette::indigo : AppPalette::violet);
    // Elevated buttons take their colours from the scheme (primary text on a low surface).
    theme.elevatedButton =
        ButtonTheme{theme.colorScheme.primary,
                    isLight ? theme.colorScheme.surface : theme.colorScheme.surfaceContainerHighest,
                    12,
                    2,
                    outline,
                    AppTypography::button()};
    // Text buttons differ from outlined ones in only three places: transparent where those use the
    // outline colour, 0 where those have 2, and the titleSmall style.
    theme.textButton = ButtonTheme{accent, QColor(Qt::transparent), 12,
                                   0,      QColor(Qt::transparent), AppTypography::titleSmall()};
    theme.outlinedButton =
        ButtonTheme{accent, QColor(Qt::transparent), 12, 2, outline, AppTypography::button()};

    // paletteFor reads this hint style's colour for the placeholder text of stock widgets.
    theme.input = InputTheme{
        AppTypography::bodyMedium().withColor(argb(isLight ? AppPalette::slate500 : AppPalette::slate400)),
        QMargins(16, 14, 16, 14), false, false, false};
    theme.divider = DividerTheme{outline, 1};
    theme.snackBar = SnackBarTheme{
        true, 400, 8, argb(isLight ? AppPalette::midnight : AppPalette::nightCard),
        AppTypography::bodyMedium().withColor(argb(isLight ? AppPalette::white : AppPalette::snow))};
    // The bottom bar takes the page background. The third colour is the secondary text colour of
    // the brightness.
    theme.bottomNavigation = BottomNavigationTheme{
        theme.scaffoldBackground, accent, argb(isLight ? AppPalette::slate500 : AppPalette::slate400)};
    theme.progressIndicator = ProgressIndicatorTheme{argb(AppPalette::indigo)};
    // Surfaces are assigned last. ActiveTheme replaces only this field while a blend runs.
    theme.surfaces = isLight ? AppSurfaces::light() : AppSurfaces::dark();
    return theme;
}
}  // namespace

AppTheme AppTheme::light() {
    return build(true);
}

AppTheme AppTheme::dark() {
    return build(false);
}

QStringList AppTheme::fontFamilies() const {
    // The main family comes first, then the fallbacks in order.
    return QStringList{fontFamily} + fontFallbacks;
}
