#pragma once

#include <QObject>

class QWidget;

// The wheel scrolls, it does not edit: a closed dropdown, a slider or a spin box without
// keyboard focus passes the wheel to the scrolling page around it, so scrolling a page over its
// controls never changes a setting. One that has the focus (the user clicked it or came to it
// with Tab) takes the wheel as usual, and the wheel alone no longer gives it the focus.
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
};
