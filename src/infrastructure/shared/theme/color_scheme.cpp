/*
 * Derives a full colour scheme from one seed colour. The seed goes from sRGB through CIE XYZ and
 * Lab to LCh, six palettes of fixed hue and chroma are built from its hue and chroma, and each
 * role is one palette sampled at a light or a dark tone. toneColor turns hue, chroma and tone back
 * into sRGB, lowering chroma by bisection when the wanted colour lies outside the gamut.
 */
#include "infrastructure/shared/theme/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// The sRGB transfer function and its inverse; toLinear turns a 0 to 1 channel into linear light
// for the XYZ matrices.
double toLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double fromLinear(double c) {
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// Reference white of the XYZ space, used to normalise X, Y and Z before Lab.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;

// CIE Lab companding: a cube root above the threshold 216/24389 and a straight line below it, so
// dark colours stay finite; labFInv undoes it.
double labF(double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116;
}
double labFInv(double t) {
    const double cube = t * t * t;
    return cube > 216.0 / 24389.0 ? cube : (116 * t - 16) / (24389.0 / 27.0);
}

struct Lch {
    double l, c, h;
};

Lch toLch(const QColor& color) {
    const double r = toLinear(color.redF());
    const double g = toLinear(color.greenF());
    const double b = toLinear(color.blueF());
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double fx = labF(x / kWhiteX);
    const double fy = labF(y / kWhiteY);
    const double fz = labF(z / kWhiteZ);
    const double l = 116 * fy - 16;
    const double a = 500 * (fx - fy);
    const double bb = 200 * (fy - fz);
    // Hue is folded into 0 to 360 degrees; chroma is the length of the a, b vector.
    double h = std::atan2(bb, a) * 180 / std::numbers::pi;
    if (h < 0) {
        h += 360;
    }
    return {l, std::hypot(a, bb), h};
}

// sRGB channels for an LCh colour; false when it lies outside the gamut.
bool lchToRgb(double l, double c, double h, double rgb[3]) {
    const double rad = h * std::numbers::pi / 180;
    const double a = c * std::cos(rad);
    const double b = c * std::sin(rad);
    const double fy = (l + 16) / 116;
    const double x = kWhiteX * labFInv(fy + a / 500);
    const double y = kWhiteY * labFInv(fy);
    const double z = kWhiteZ * labFInv(fy - b / 200);
    const double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                           0.0557 * x - 0.2040 * y + 1.0570 * z};
    // A small tolerance lets channels a hair outside 0 to 1 count as inside. The channels are
    // clamped and written even when the colour is out of gamut.
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (lin[i] < -1e-4 || lin[i] > 1.0001) {
            inside = false;
        }
        rgb[i] = fromLinear(std::clamp(lin[i], 0.0, 1.0));
    }
    return inside;
}
}  // namespace

QColor toneColor(double hue, double chroma, double tone) {
    double rgb[3];
    // Tones at or below 0 give plain black and tones at or above 100 plain white, with no gamut
    // search.
    if (tone <= 0) {
        return QColor(0, 0, 0);
    }
    if (tone >= 100) {
        return QColor(255, 255, 255);
    }
    if (!lchToRgb(tone, chroma, hue, rgb)) {
        // The bisection keeps lo in gamut and hi out of it. Thirty halvings of a chroma of 48
        // narrow the gap to about 4.5e-8, and lo is converted last so rgb ends up holding an
        // in-gamut colour.
        double lo = 0;
        double hi = chroma;
        for (int i = 0; i < 30; ++i) {
            const double mid = (lo + hi) / 2;
            if (lchToRgb(tone, mid, hue, rgb)) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        lchToRgb(tone, lo, hue, rgb);
    }
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

ColorScheme ColorScheme::fromSeed(const QColor& seed, Brightness brightness) {
    const Lch s = toLch(seed);
    struct Palette {
        double hue, chroma;
        QColor tone(double t) const { return toneColor(hue, chroma, t); }
    };
    // Primary chroma is at least 48, so a grey seed still gives a coloured primary. Tertiary turns
    // the hue by 60, so a seed hue of 330 gives 30. The error palette ignores the seed.
    const Palette primary{s.h, std::max(48.0, s.c)};
    const Palette secondary{s.h, 16};
    const Palette tertiary{std::fmod(s.h + 60, 360.0), 24};
    const Palette neutral{s.h, 4};
    const Palette neutralVariant{s.h, 8};
    const Palette error{25, 84};

    ColorScheme c;
    c.brightness = brightness;
    const bool light = brightness == Brightness::Light;
    // The light tone comes first and the dark tone second: primary is tone 40 in light and 80 in
    // dark, and its on-colour is 100 and 20.
    auto pick = [light](double lightTone, double darkTone) { return light ? lightTone : darkTone; };
    c.primary = primary.tone(pick(40, 80));
    c.onPrimary = primary.tone(pick(100, 20));
    c.primaryContainer = primary.tone(pick(90, 30));
    c.onPrimaryContainer = primary.tone(pick(10, 90));
    c.secondary = secondary.tone(pick(40, 80));
    c.onSecondary = secondary.tone(pick(100, 20));
    c.secondaryContainer = secondary.tone(pick(90, 30));
    c.onSecondaryContainer = secondary.tone(pick(10, 90));
    c.tertiary = tertiary.tone(pick(40, 80));
    c.onTertiary = tertiary.tone(pick(100, 20));
    c.tertiaryContainer = tertiary.tone(pick(90, 30));
    c.onTertiaryContainer = tertiary.tone(pick(10, 90));
    c.error = error.tone(pick(40, 80));
    c.onError = error.tone(pick(100, 20));
    c.errorContainer = error.tone(pick(90, 30));
    c.onErrorContainer = error.tone(pick(10, 90));
    c.surface = neutral.tone(pick(98, 6));
    c.onSurface = neutral.tone(pick(10, 90));
    c.onSurfaceVariant = neutralVariant.tone(pick(30, 80));
    c.surfaceContainerHighest = neutral.tone(pick(90, 22));
    c.outline = neutralVariant.tone(pick(50, 60));
    c.outlineVariant = neutralVariant.tone(pick(80, 30));
    c.inverseSurface = neutral.tone(pick(20, 90));
    c.onInverseSurface = neutral.tone(pick(95, 20));
    c.inversePrimary = primary.tone(pick(80, 40));
    c.shadow = QColor(0, 0, 0);
    c.scrim = QColor(0, 0, 0);
    return c;
}
