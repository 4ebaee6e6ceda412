/*
 * Base for pressable widgets: tracks mouse and keyboard presses, drives a press animation whose
 * ticks call the subclass's pressMoved and refresh the focus ring, and runs the tap action and the
 * tapped signal. A Tab stop exists only while the widget is interactive and has an action or a
 * tapped listener. A mouse press that moves beyond the slop or leaves the widget is cancelled; a
 * release inside taps.
 */
#include "infrastructure/shared/views/neo_pressable.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>

NeoPressable::NeoPressable(int pressMs, Curve curve, QWidget* parent) : QWidget(parent) {
    m_press = new AnimationController(pressMs, this);
    m_press->setCurve(curve);
    m_press->setReverseCurve(curve);
    connect(m_press, &AnimationController::changed, this, [this] {
        pressMoved();
        FocusRing::refresh(this);
    });
    setFocusPolicy(Qt::NoFocus);
    // The shape is asked through a lambda, so each call reaches the subclass's focusShape once
    // construction has finished.
    FocusRing::attach(this, [this] { return focusShape(); });
}

void NeoPressable::setOnTap(std::function<void()> onTap) {
    m_onTap = std::move(onTap);
    updateFocusPolicy();
}

void NeoPressable::setInteractive(bool interactive) {
    m_interactive = interactive;
    if (!interactive) {
        cancelTracking();
    }
    updateFocusPolicy();
}

void NeoPressable::connectNotify(const QMetaMethod& signal) {
    QWidget::connectNotify(signal);
    // A connection to tapped made after construction can make the widget focusable.
    if (signal == QMetaMethod::fromSignal(&NeoPressable::tapped)) {
        updateFocusPolicy();
    }
}

void NeoPressable::updateFocusPolicy() {
    // Only a view that does something on a tap is a stop for Tab; a click never takes focus
    // from where the user types.
    const bool actionable =
        m_interactive && (m_onTap || isSignalConnected(QMetaMethod::fromSignal(&NeoPressable::tapped)));
    setFocusPolicy(actionable ? Qt::TabFocus : Qt::NoFocus);
    // A widget that stops being actionable while focused gives its focus up.
    if (!actionable && hasFocus()) {
        clearFocus();
    }
}

void NeoPressable::setPressed(bool pressed) {
    // Repeated calls do not restart the animation.
    if (pressed == m_pressed) {
        return;
    }
    m_pressed = pressed;
    if (pressed) {
        m_press->forward();
    } else {
        m_press->reverse();
    }
}

void NeoPressable::cancelTracking() {
    if (m_tracking) {
        m_tracking = false;
        setPressed(false);
    }
}

void NeoPressable::mousePressEvent(QMouseEvent* event) {
    if (!m_interactive || event->button() != Qt::LeftButton) {
        // An ignored press passes on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    m_tracking = true;
    m_downAt = event->position().toPoint();
    setPressed(true);
}

void NeoPressable::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click in quick succession is another tap.
    mousePressEvent(event);
}

void NeoPressable::mouseMoveEvent(QMouseEvent* event) {
    if (!m_tracking) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint at = event->position().toPoint();
    // The distance is the Manhattan length, e.g. a move by (3, 4) counts as 7.
    if ((at - m_downAt).manhattanLength() > kDragSlop || !rect().contains(at)) {
        cancelTracking();
    }
}

void NeoPressable::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_tracking || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_tracking = false;
    // A release outside springs the face back without a tap.
    if (!rect().contains(event->position().toPoint())) {
        setPressed(false);
        return;
    }
    tap();
}

void NeoPressable::keyPressEvent(QKeyEvent* event) {
    if (!m_interactive || !KeyboardPress::isActivationKey(event->key()) ||
        (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Auto-repeats and a second press while the key is held do not press again.
    if (!event->isAutoRepeat() && !m_keyDown) {
        m_keyDown = true;
        setPressed(true);
    }
}

void NeoPressable::keyReleaseEvent(QKeyEvent* event) {
    // A release whose press this widget did not take goes on to QWidget.
    if (!KeyboardPress::isActivationKey(event->key()) || !m_keyDown) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat()) {
        m_keyDown = false;
        tap();
    }
}

void NeoPressable::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Losing focus mid-press springs back without a tap.
    if (m_keyDown) {
        m_keyDown = false;
        setPressed(false);
    }
}

void NeoPressable::tap() {
    // The tap: the face stays down, the action runs now, the face springs back 100 ms later.
    setPressed(true);
    // The action or a tapped slot may delete this widget; the QPointer checks stop the code from
    // touching it afterwards.
    QPointer<NeoPressable> self(this);
    if (m_onTap) {
        m_onTap();
    }
    if (!self) {
        return;
    }
    Q_EMIT tapped();
    if (!self) {
        return;
    }
    Motion::after(this, kReleaseDelayMs, [this] { setPressed(false); });
}
