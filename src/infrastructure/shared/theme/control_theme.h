#pragma once

#include <QColor>

class QWidget;

// The colours of the value controls (dropdowns, sliders, text fields) and of any disabled
// control. Each pair that a user must tell apart stands out: text on its fill at 4.5:1 or more
// (a hint too), a track and a thumb on the panel they lie on at 3:1 or more, the text of a
// disabled control on its disabled fill at 4.5:1 or more.
struct ControlTheme {
    // A closed dropdown.
    QColor fieldFill;
    QColor fieldText;
    QColor fieldBorder;
    QColor fieldArrow;
    // The hint of an empty text field, on the card and on the muted fill a field sits in.
    QColor fieldHint;
    // Its open list: the rows, the row of the current value, the row under the pointer or the
    // keyboard.
    QColor listFill;
    QColor itemText;
    QColor currentFill;
    QColor currentText;
    QColor hoverFill;
    QColor hoverText;
    // A slider on a muted panel: the track, its part up to the thumb, the thumb, and the halo
    // around the thumb while it is dragged.
    QColor track;
    QColor trackFilled;
    QColor thumb;
    QColor thumbHalo;
    // A disabled button or control: its fill, and its text and icons. A chosen option that is
    // disabled swaps the two, so the choice still shows.
    QColor disabledFill;
    QColor disabledInk;

    static ControlTheme light();
    static ControlTheme dark();
    // The set of the theme in effect at `widget`.
    static ControlTheme of(const QWidget* widget);

    bool operator==(const ControlTheme&) const = default;
};
