#pragma once

#include <QColor>

class QWidget;

// The ring around the control that has keyboard focus: `width` wide, `gap` away from the
// control's outline, in the colour that stands out on the theme's surfaces.
struct FocusRingTheme {
    QColor color;
    qreal width = 2;
    qreal gap = 2;

    static FocusRingTheme light();
    static FocusRingTheme dark();
    // The set of the theme in effect at `widget`.
    static FocusRingTheme of(const QWidget* widget);

    bool operator==(const FocusRingTheme&) const = default;
};
