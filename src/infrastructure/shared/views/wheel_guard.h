#pragma once

#include <QObject>

class QWidget;

// The wheel scrolls, it does not edit: over a dropdown, a slider or a spin box inside a
// scrolling page the wheel scrolls the page and leaves the control as it is, whether or not
// the control has the keyboard focus (the keyboard still edits it). A control outside any
// scrolling page takes the wheel only while it has the focus, and the wheel alone never gives
// it the focus.
//
// A scroll area inside a page that cannot move further the wheel's way (at its end, or a
// touchpad's strokes that stay with the inner area once begun) hands the wheel on to the page
// around it instead of swallowing it.
//
// One filter for the whole application, installed by the overlay host that every window has,
// so every page and sheet follows it.
class WheelGuard : public QObject {
public:
    // Installs the filter once; later calls do nothing.
    static void install();
    // Whether `widget` is a control that the wheel would edit (a scroll bar is not one).
    static bool editsByWheel(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QObject* parent);
    static void takeNoWheelFocus(QWidget* widget);

    // Set while the guard delivers a wheel itself: those pass through it untouched.
    bool m_delivering = false;
};
