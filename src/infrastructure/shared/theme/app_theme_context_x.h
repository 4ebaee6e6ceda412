#pragma once

#include "infrastructure/shared/theme/app_theme.h"

class QWidget;

// The theme in effect at a place in the view tree: the nearest ThemeScope above the widget,
// else the application's active theme.
class AppThemeContextX {
public:
    static const AppTheme& theme(const QWidget* widget);
    // The surfaces of that theme; the light set when it carries none.
    static AppSurfaces surfaces(const QWidget* widget);
    // Whether that theme's colour scheme is dark (a light scope answers false in dark mode).
    static bool isDarkMode(const QWidget* widget);
    static const TextTheme& textTheme(const QWidget* widget);
};

// Gives a subtree a theme of its own (a dialog kept light while the dark theme is active).
// The subtree's stock widgets get the matching palette.
class ThemeScope {
public:
    static void set(QWidget* root, const AppTheme& theme);
    static void clear(QWidget* root);
    // The theme set on exactly this widget, or nullptr.
    static const AppTheme* on(const QWidget* widget);
};
