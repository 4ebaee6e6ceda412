#pragma once

#include <QMargins>
#include <QStringList>
#include <optional>

#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/color_scheme.h"
#include "infrastructure/shared/theme/text_style.h"

// The fifteen text roles (the type scale with colours) plus labelLarge.
struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;
    bool operator==(const TextTheme&) const = default;
};

struct AppBarTheme {
    QColor background, foreground;
    qreal elevation = 0;
    bool centerTitle = true;
    TextStyle titleStyle;
    bool operator==(const AppBarTheme&) const = default;
};

struct CardTheme {
    QColor color;
    qreal elevation = 0;
    bool operator==(const CardTheme&) const = default;
};

// Elevated, text and outlined buttons. A border width of 0 draws no border.
struct ButtonTheme {
    QColor foreground, background;
    qreal radius = 0;
    qreal borderWidth = 0;
    QColor borderColor;
    TextStyle textStyle;
    bool operator==(const ButtonTheme&) const = default;
};

struct InputTheme {
    TextStyle hintStyle;  // coloured
    QMargins contentPadding;
    bool filled = false;
    bool dense = false;
    bool bordered = false;
    bool operator==(const InputTheme&) const = default;
};

struct DividerTheme {
    QColor color;
    qreal thickness = 1;
    bool operator==(const DividerTheme&) const = default;
};

struct SnackBarTheme {
    bool floating = true;
    qreal width = 400;
    qreal radius = 8;
    QColor background;
    TextStyle contentStyle;  // coloured
    bool operator==(const SnackBarTheme&) const = default;
};

struct BottomNavigationTheme {
    QColor background, selected, unselected;
    bool operator==(const BottomNavigationTheme&) const = default;
};

struct ProgressIndicatorTheme {
    QColor color;
    bool operator==(const ProgressIndicatorTheme&) const = default;
};

// One complete theme table. AppTheme::light() and AppTheme::dark() build the application's two.
struct AppTheme {
    Brightness brightness = Brightness::Light;
    ColorScheme colorScheme;
    QString fontFamily;
    QStringList fontFallbacks;
    QColor scaffoldBackground;
    TextTheme textTheme;
    AppBarTheme appBar;
    CardTheme card;
    ButtonTheme elevatedButton;
    ButtonTheme textButton;
    ButtonTheme outlinedButton;
    InputTheme input;
    DividerTheme divider;
    SnackBarTheme snackBar;
    BottomNavigationTheme bottomNavigation;
    ProgressIndicatorTheme progressIndicator;
    // The theme's surface set; a theme without one reads the light set (see surfacesOrLight).
    std::optional<AppSurfaces> surfaces;

    static AppTheme light();
    static AppTheme dark();

    bool isDark() const { return colorScheme.isDark(); }
    AppSurfaces surfacesOrLight() const { return surfaces.value_or(AppSurfaces::light()); }
    // The font family list of the theme: its family first, then the fallbacks.
    QStringList fontFamilies() const;

    bool operator==(const AppTheme&) const = default;
};
