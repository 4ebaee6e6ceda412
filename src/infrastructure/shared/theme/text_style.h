#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <optional>

// A text style: size in logical pixels, CSS weight (100..900), optional letter spacing,
// line height (a multiple of the size) and colour. Without families of its own it uses the
// theme's typeface with its fallbacks.
struct TextStyle {
    qreal size = 14;
    int weight = 400;
    std::optional<qreal> letterSpacing;
    std::optional<qreal> height;
    std::optional<QColor> color;
    QStringList families;

    TextStyle withColor(const QColor& c) const;
    TextStyle withSize(qreal s) const;
    TextStyle withWeight(int w) const;
    TextStyle withHeight(qreal h) const;

    QFont font() const;
    // The colour, or `fallback` when the style has none.
    QColor colorOr(const QColor& fallback) const { return color.value_or(fallback); }
    // Line height in pixels (the font's own when no height is set).
    qreal lineHeight() const;

    bool operator==(const TextStyle&) const = default;
};
