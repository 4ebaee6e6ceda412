#include "infrastructure/shared/views/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
QPointer<WheelGuard>& installed() {
    static QPointer<WheelGuard> guard;
    return guard;
}

// The page that scrolls around `widget`: the nearest scroll area it lies in.
QAbstractScrollArea* scrollingPageOf(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (area && area->viewport()->isAncestorOf(widget)) {
            return area;
        }
    }
    return nullptr;
}

// The scroll area `widget` belongs to: the nearest one around it, or the widget itself.
QAbstractScrollArea* innermostArea(QWidget* widget) {
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            return area;
        }
    }
    return nullptr;
}

// Where every scroll area from `area` outwards stands: whether the wheel moved any of them.
QList<int> positionsFrom(QAbstractScrollArea* area) {
    QList<int> positions;
    for (; area; area = scrollingPageOf(area)) {
        positions << area->horizontalScrollBar()->value() << area->verticalScrollBar()->value();
    }
    return positions;
}

QWheelEvent copyAt(const QWheelEvent& wheel, QWidget* receiver) {
    const QPointF at = receiver->mapFromGlobal(wheel.globalPosition());
    return QWheelEvent(at, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                       wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(),
                       wheel.pointingDevice());
}
}  // namespace

WheelGuard::WheelGuard(QObject* parent) : QObject(parent) {}

void WheelGuard::install() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || installed()) {
        return;
    }
    installed() = new WheelGuard(app);
    app->installEventFilter(installed());
    // Controls made before the filter: the later ones are seen when they are polished.
    for (QWidget* widget : QApplication::allWidgets()) {
        takeNoWheelFocus(widget);
    }
}

bool WheelGuard::editsByWheel(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget));
}

void WheelGuard::takeNoWheelFocus(QWidget* widget) {
    // A dropdown or a spin box takes the focus from the wheel by default.
    if (editsByWheel(widget) && widget->focusPolicy() == Qt::WheelFocus) {
        widget->setFocusPolicy(Qt::StrongFocus);
    }
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            takeNoWheelFocus(widget);
        }
        return false;
    }
    if (event->type() != QEvent::Wheel || m_delivering) {
        return false;
    }
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target) {
        return false;
    }
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (editsByWheel(target)) {
        QAbstractScrollArea* page = scrollingPageOf(target);
        if (!page) {
            if (target->hasFocus()) {
                return false;
            }
            // Nothing scrolls here: the control stays as it is, and whatever holds it may take
            // the wheel.
            wheel->ignore();
            return true;
        }
        // The page scrolls, and at its end the page around it; the control stays as it is.
        const QList<int> before = positionsFrom(page);
        const QPointer<QAbstractScrollArea> first(page);
        m_delivering = true;
        for (QPointer<QAbstractScrollArea> area(page); area; area = scrollingPageOf(area)) {
            QWheelEvent scroll = copyAt(*wheel, area->viewport());
            QCoreApplication::sendEvent(area->viewport(), &scroll);
            if (!area || !first || positionsFrom(first) != before) {
                break;
            }
        }
    } else {
        // Only a scroll area inside a page has one to hand the wheel on to.
        QAbstractScrollArea* inner = innermostArea(target);
        QPointer<QAbstractScrollArea> outer = inner ? scrollingPageOf(inner) : nullptr;
        if (!outer) {
            return false;
        }
        const QList<int> before = positionsFrom(inner);
        const QPointer<QAbstractScrollArea> innerAlive(inner);
        m_delivering = true;
        QWheelEvent copy = copyAt(*wheel, target);
        QCoreApplication::sendEvent(target, &copy);
        // Nothing moved though the inner area scrolls: it is at its end that way (whether or
        // not it took the wheel, as a sideways strip does).
        const bool scrolls = innerAlive && (innerAlive->horizontalScrollBar()->maximum() > 0 ||
                                            innerAlive->verticalScrollBar()->maximum() > 0);
        if (scrolls && outer && positionsFrom(innerAlive) == before) {
            QWheelEvent scroll = copyAt(*wheel, outer->viewport());
            QCoreApplication::sendEvent(outer->viewport(), &scroll);
        }
    }
    m_delivering = false;
    wheel->accept();
    return true;
}
