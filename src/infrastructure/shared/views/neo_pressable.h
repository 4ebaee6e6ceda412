#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/motion.h"

// The press behaviour shared by the framed views: a pointer down presses the face onto its
// shadow, leaving (or dragging away) releases it, and a completed tap presses, calls the tap
// action at once and releases 100 ms later. When not interactive the view takes no pointer
// events at all, so they reach what holds it, while its children stay clickable.
//
// From the keyboard: a view with a tap action takes focus by Tab and shows the theme's focus
// ring around its face; Enter, Return or Space going down press the face, coming up tap.
class NeoPressable : public QWidget {
    Q_OBJECT
public:
    void setOnTap(std::function<void()> onTap);
    bool hasOnTap() const { return bool(m_onTap); }
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_interactive; }
    // Whether the face is (meant to be) on its shadow.
    bool isPressed() const { return m_pressed; }
    // How far the face has travelled towards its shadow, 0..1 (animated).
    double pressProgress() const { return m_press->value(); }

    static constexpr int kReleaseDelayMs = 100;
    static constexpr int kDragSlop = 18;

Q_SIGNALS:
    void tapped();

protected:
    NeoPressable(int pressMs, Curve curve, QWidget* parent);
    // Called on every frame of the press animation (move children, repaint).
    virtual void pressMoved() { update(); }
    // The outline the focus ring follows (the face), in this view's coordinates.
    virtual FocusShape focusShape() const { return FocusShape{QRectF(rect()), 8, false}; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;

private:
    void setPressed(bool pressed);
    void cancelTracking();
    // The tap itself: the face stays down, the action runs, the face springs back later.
    void tap();
    void updateFocusPolicy();

    AnimationController* m_press = nullptr;
    std::function<void()> m_onTap;
    bool m_interactive = true;
    bool m_pressed = false;
    bool m_tracking = false;
    bool m_keyDown = false;
    QPoint m_downAt;
};
