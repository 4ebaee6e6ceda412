#include "infrastructure/shared/views/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QSlider>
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
           qobject_cast<const QSlider*>(widget);
}

void WheelGuard::takeNoWheelFocus(QWidget* widget) {
    // A dropdown or a spin box takes the focus from the wheel by default, and would then edit.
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
    if (event->type() != QEvent::Wheel) {
        return false;
    }
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || !editsByWheel(control) || control->hasFocus()) {
        return false;
    }
    auto* wheel = static_cast<QWheelEvent*>(event);
    QAbstractScrollArea* page = scrollingPageOf(control);
    if (!page) {
        // Nothing scrolls here: the control stays as it is, and whatever holds it may take the
        // wheel.
        wheel->ignore();
        return true;
    }
    QWidget* viewport = page->viewport();
    const QPointF at = control->mapTo(viewport, wheel->position());
    QWheelEvent scroll(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source(), wheel->pointingDevice());
    QCoreApplication::sendEvent(viewport, &scroll);
    wheel->accept();
    return true;
}
