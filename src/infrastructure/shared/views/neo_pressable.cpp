#include "infrastructure/shared/views/neo_pressable.h"

#include <QMouseEvent>
#include <QPointer>

NeoPressable::NeoPressable(int pressMs, Curve curve, QWidget* parent) : QWidget(parent) {
    m_press = new AnimationController(pressMs, this);
    m_press->setCurve(curve);
    m_press->setReverseCurve(curve);
    connect(m_press, &AnimationController::changed, this, [this] { pressMoved(); });
}

void NeoPressable::setInteractive(bool interactive) {
    m_interactive = interactive;
    if (!interactive) {
        cancelTracking();
    }
}

void NeoPressable::setPressed(bool pressed) {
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
    if (!rect().contains(event->position().toPoint())) {
        setPressed(false);
        return;
    }
    // The tap: the face stays down, the action runs now, the face springs back 100 ms later.
    setPressed(true);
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
