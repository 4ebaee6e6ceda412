#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

// The outline a focus ring follows, in the owner's coordinates: a rounded rectangle, or an
// ellipse inscribed in `rect`.
struct FocusShape {
    QRectF rect;
    qreal radius = 8;
    bool ellipse = false;
};

// The ring around the control that has keyboard focus, drawn with the theme's focus-ring
// token. It lies beside its owner (a sibling stacked above it, transparent to the pointer),
// so it may reach past the owner's own edges, and exists only while the owner has focus and
// the keyboard is in use: from the user's last key press (Tab, Shift+Tab, ...) until their
// next mouse press. Focus that a click moves, or that a view moves after a click, draws none.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    using ShapeOf = std::function<FocusShape()>;

    // Follows `owner` from now on: shown while it has focus, gone when it loses it.
    static void attach(QWidget* owner, ShapeOf shape);
    // A rounded rectangle over the whole owner.
    static void attach(QWidget* owner, qreal radius);
    // A rounded rectangle drawn just inside the owner's edges: for a view that fills its
    // container (a scroll area), whose edges would clip a ring around it.
    static void attachInside(QWidget* owner, qreal radius);
    // Redraws the ring of `owner` (its shape moved, e.g. a pressed face), if one is shown.
    static void refresh(QWidget* owner);
    // The ring shown for `owner` now, or nullptr.
    static FocusRing* of(const QWidget* owner);
    // Whether a control that draws its own focus mark should draw it now: it has the focus and
    // the keyboard is in use, by the same rule as the ring. The focused control is repainted
    // when the rule's answer changes (a key press, a click).
    static bool keyboardFocused(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FocusRingHolder;
    FocusRing(QWidget* owner, ShapeOf shape);
    void place();
    int reach() const;

    QPointer<QWidget> m_owner;
    ShapeOf m_shape;
};

// Makes a pointer-driven control usable from the keyboard: it takes focus by Tab (not by a
// click), shows the focus ring, and Enter, Return or Space press it as a click in its middle
// would: the key going down presses (the same press effect), the key coming up releases and
// runs the action. Focus leaving mid-press cancels it without an action.
class KeyboardPress : public QObject {
    Q_OBJECT
public:
    // `inset` draws the ring that far inside the control (rows that fill their container).
    static void install(QWidget* control, qreal ringRadius = 8, qreal inset = 0);
    static void install(QWidget* control, FocusRing::ShapeOf shape);
    static bool isActivationKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardPress(QWidget* control);
    bool m_down = false;
};
