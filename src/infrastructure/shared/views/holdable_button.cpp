/*
 * Runs a repeating button for pointer and keyboard presses. Mouse presses and Space, Return or
 * Enter key presses both call `startHolding`, which fires the action once and schedules repeats on
 * the motion clock under a per-press context object. Every way a press can end (release, pointer
 * leaving, focus loss, hiding, disabling, destruction) goes through `stopHolding`, which deletes
 * that context and with it any pending repeat. `m_holdContext` is therefore both the "holding"
 * state that painting reads and the guard each callback checks before re-arming.
 */
#include "infrastructure/shared/views/holdable_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/motion.h"
#include "platform/haptics/haptic_feedback.h"

HoldableButton::HoldableButton(IconView* icon, std::function<void()> onPressed, Decoration decoration,
                               HapticFeedback* haptics, QWidget* parent)
    : QWidget(parent),
      m_icon(icon),
      m_onPressed(std::move(onPressed)),
      m_decoration(std::move(decoration)),
      m_haptics(haptics ? haptics : &HapticFeedback::silent()) {
    setFixedSize(kSide, kSide);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_icon) {
        // The icon passes mouse events through, so a press on the glyph reaches the button.
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_icon, 0, Qt::AlignCenter);
    }
}

HoldableButton::~HoldableButton() {
    stopHolding();
}

void HoldableButton::setDecoration(const Decoration& decoration) {
    m_decoration = decoration;
    update();
}

void HoldableButton::startHolding() {
    stopHolding();
    auto* context = new QObject(this);
    m_holdContext = context;
    m_pressedAtMs = Motion::now();
    QPointer<HoldableButton> self(this);
    fire();
    // The action may delete the button, or stop or restart the press. In either case this press
    // must not schedule repeats, which is why `self` and the context are checked again.
    if (!self || m_holdContext != context) {
        return;  // the action ended this press (or the button)
    }
    scheduleRepeat(context, 0);
}

void HoldableButton::scheduleRepeat(QObject* context, qint64 tick) {
    // A fixed beat counted from the press: a slow action or a late timer never stretches the
    // period; beats that passed while the action ran are skipped, not fired in a burst.
    const qint64 now = Motion::now();
    const qint64 first = m_pressedAtMs + kHoldDelayMs + kRepeatMs;
    if (tick > 0 && first + tick * kRepeatMs <= now) {
        // Example: pressed at 0, so `first` is 480 and tick 1 is due at 560. If arming tick 2
        // happens at 700, its 640 has passed, so tick becomes (700 - 480) / 80 + 1 = 3, due at
        // 720. Tick 0 is never moved forward; a late tick 0 fires at once.
        tick = (now - first) / kRepeatMs + 1;
    }
    const qint64 due = first + tick * kRepeatMs;
    // The lambda runs only while `context` lives, and a due time already in the past is clamped to
    // a zero delay.
    Motion::after(context, int(std::max<qint64>(0, due - now)), [this, context, tick] {
        QPointer<HoldableButton> self(this);
        fire();
        // Only the press that scheduled this callback re-arms. If the action stopped it or began a
        // new press, the chain ends here.
        if (self && m_holdContext == context) {
            scheduleRepeat(context, tick + 1);
        }
    });
}

void HoldableButton::stopHolding() {
    if (m_holdContext) {
        // Deleted at once: a pending delay whose context is gone never fires.
        delete m_holdContext.data();
    }
    m_holdContext = nullptr;
}

void HoldableButton::fire() {
    // Copies: the action may end the button.
    HapticFeedback* haptics = m_haptics;
    // The action runs first and the selection click follows, even when no action is set.
    const std::function<void()> action = m_onPressed;
    if (action) {
        action();
    }
    haptics->selectionClick();
}

void HoldableButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool bordered = m_decoration.borderColor.isValid() && m_decoration.borderWidth > 0;
    const qreal half = bordered ? m_decoration.borderWidth / 2 : 0;
    // The box is inset by half the border width so the stroke, which is centred on the path, stays
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(bordered ? QPen(m_decoration.borderColor, m_decoration.borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(m_decoration.color);
    painter.drawRoundedRect(box, m_decoration.radius, m_decoration.radius);
    if (isHolding()) {
        painter.setPen(Qt::NoPen);
        // While a press is held, a translucent black layer darkens the face.
        painter.setBrush(QColor::fromRgba(AppPalette::black30));
        painter.drawRoundedRect(box, m_decoration.radius, m_decoration.radius);
    }
    // The button draws its own focus outline, 2 px wide and inset by 1 px to match the pen.
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(AppPalette::trimNavy), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_decoration.radius,
                                m_decoration.radius);
    }
}

void HoldableButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Other buttons are ignored so they propagate to the parent.
        event->ignore();
        return;
    }
    event->accept();
    m_pointerHeld = true;
    startHolding();
    update();
}

void HoldableButton::mouseMoveEvent(QMouseEvent* event) {
    // The pointer leaving the button while held ends the press, as a cancelled tap does.
    if (m_pointerHeld && !rect().contains(event->position().toPoint())) {
        m_pointerHeld = false;
        stopHolding();
        update();
    }
    // Moves are accepted even when not holding, so they are not passed to the parent.
    event->accept();
}

void HoldableButton::leaveEvent(QEvent* event) {
    if (m_pointerHeld) {
        m_pointerHeld = false;
        stopHolding();
        update();
    }
    QWidget::leaveEvent(event);
}

void HoldableButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Releasing only ends the press. The action fired at the press and on each beat, never at the
    // release.
    m_pointerHeld = false;
    stopHolding();
    update();
}

void HoldableButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Other keys go to QWidget, which keeps Tab focus navigation working.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The keyboard's own auto-repeat is ignored: the hold timeline sets the pace.
        if (!event->isAutoRepeat() && !m_keyHeld) {
            m_keyHeld = true;
            startHolding();
            update();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void HoldableButton::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!event->isAutoRepeat()) {
            m_keyHeld = false;
            stopHolding();
            update();
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void HoldableButton::focusOutEvent(QFocusEvent* event) {
    // Clearing `m_keyHeld` here lets the next key press start a press, since the release of the
    // held key goes to whichever widget has focus then.
    m_keyHeld = false;
    stopHolding();
    QWidget::focusOutEvent(event);
    update();
}

void HoldableButton::hideEvent(QHideEvent* event) {
    stopHolding();
    QWidget::hideEvent(event);
}

void HoldableButton::changeEvent(QEvent* event) {
    // Disabling the button ends a running press. Enabling leaves state alone.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        stopHolding();
    }
    QWidget::changeEvent(event);
}
