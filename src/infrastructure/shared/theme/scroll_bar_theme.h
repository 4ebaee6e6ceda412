#pragma once

#include <QColor>

class QWidget;

// The kit's scroll bar: a thin rounded handle on a clear track, without arrows. The track's
// ends stay `endInset` short of the bar's ends, so a handle at either end keeps clear of the
// rounded corners of the panel the bar runs along.
struct ScrollBarTheme {
    QColor handle;        // at rest
    QColor handleActive;  // under the pointer or dragged
    qreal thickness = 10;
    qreal handleWidth = 6;
    qreal endInset = 16;
    qreal minHandleLength = 32;

    static ScrollBarTheme light();
    static ScrollBarTheme dark();
    // The set of the theme in effect at `widget`.
    static ScrollBarTheme of(const QWidget* widget);

    bool operator==(const ScrollBarTheme&) const = default;
};
