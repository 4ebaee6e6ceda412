#pragma once

#include <QColor>

// Contrast between two opaque colours as the WCAG defines it: from 1 (the same) to 21 (black
// on white). Icons and other non-text marks want 3 or more against what lies under them.
namespace ColorContrast {
double ratio(const QColor& a, const QColor& b);

// `color`, or the nearest shade of it (towards black on a light background, towards white on
// a dark one) that reaches `wanted` against `background`.
QColor shadeReaching(const QColor& color, const QColor& background, double wanted);
}  // namespace ColorContrast
