#pragma once

#include <QColor>

enum class Brightness { Light, Dark };

// The colour roles of a theme. fromSeed derives every role from one seed colour through
// tonal palettes (tone = CIE L*), in the manner of the toolkit's seed-based schemes.
struct ColorScheme {
    Brightness brightness = Brightness::Light;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow, scrim;

    static ColorScheme fromSeed(const QColor& seed, Brightness brightness);
    bool isDark() const { return brightness == Brightness::Dark; }
    bool operator==(const ColorScheme&) const = default;
};

// A colour of the given hue and chroma (CIE LCh) at tone `tone` (L*), its chroma reduced
// until it fits sRGB.
QColor toneColor(double hue, double chroma, double tone);
