#pragma once

#include <QString>
#include <QStringList>

#include "infrastructure/shared/theme/text_style.h"

// The type scale: every style is Sora at a pixel size and weight, without colour (the text
// theme adds colour).
class AppTypography {
public:
    // The family the Sora faces report at the regular weight.
    static QString fontFamily();
    // Sora first, then the fallbacks for scripts it lacks.
    static QStringList fontFamilies();

    static TextStyle displayLarge();
    static TextStyle displayMedium();
    static TextStyle displaySmall();
    static TextStyle headlineLarge();
    static TextStyle headlineMedium();
    static TextStyle headlineSmall();
    static TextStyle titleLarge();
    static TextStyle titleMedium();
    static TextStyle titleSmall();
    static TextStyle bodyLarge();
    static TextStyle bodyMedium();
    static TextStyle bodySmall();
    static TextStyle button();
    static TextStyle labelMedium();
    static TextStyle labelSmall();

    // Sora at any size and weight (for the screens' one-off styles).
    static TextStyle sora(qreal size, int weight = 400);
};
