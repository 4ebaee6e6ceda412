/*
 * Computes WCAG contrast from the relative luminance of sRGB channels, and finds a shade of a
 * colour that reaches a wanted ratio against a background.
 */
#include "infrastructure/shared/theme/color_contrast.h"

#include <QtMath>

#include "infrastructure/shared/theme/app_surfaces.h"

namespace ColorContrast {
namespace {
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : qPow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}
}  // namespace

double ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the ratio finite: black against white gives (1 + 0.05) / (0 + 0.05) = 21.
    // Alpha is never read.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor shadeReaching(const QColor& color, const QColor& background, double wanted) {
    // The end that can contrast more with the background: black on light, white on dark.
    const QColor end =
        ratio(Qt::black, background) >= ratio(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
    QColor shade = color;
    // Tries at most twenty shades, each lerpColor toward the chosen end at step/20. If none
    // reaches the ratio, the one from step 20 is kept.
    for (int step = 1; step <= 20 && ratio(shade, background) < wanted; ++step) {
        shade = lerpColor(color, end, step / 20.0);
    }
    // The result is always opaque.
    shade.setAlpha(255);
    return shade;
}
}  // namespace ColorContrast
