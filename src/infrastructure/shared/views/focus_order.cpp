/*
 * Computes a layer's Tab chain. collect walks the widget tree depth first, takes each parent's
 * direct children in childOrder, and keeps the ones isStop accepts. next steps through that chain
 * with wraparound, and reveal scrolls the scroll areas that enclose a widget. focusedName and
 * refocus restore focus by object name after a rebuild, retrying once on the next event-loop turn.
 */
#include "infrastructure/shared/views/focus_order.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {
bool isStop(const QWidget* w, const QWidget* scope) {
    // A stop takes Tab focus, is enabled, would be visible when scope shows, has no focus proxy
    // and is not a scroll bar.
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(scope) &&
           !w->focusProxy() && !qobject_cast<const QScrollBar*>(w);
}

// Nested layouts are flattened in place. Widgets owned by another parent are left to that parent's
// walk, and duplicates are kept out.
void layoutOrder(QLayout* layout, QWidget* owner, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (w->parentWidget() == owner && !out.contains(w)) {
                out << w;
            }
        } else if (QLayout* inner = item->layout()) {
            layoutOrder(inner, owner, out);
        }
    }
}

// The direct children of `parent` in the order Tab visits them.
QList<QWidget*> childOrder(QWidget* parent) {
    QList<QWidget*> ordered;
    if (QLayout* layout = parent->layout()) {
        layoutOrder(layout, parent, ordered);
    }
    QList<QWidget*> loose;
    for (QObject* object : parent->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        if (w && !w->isWindow() && !ordered.contains(w)) {
            loose << w;
        }
    }
    // Hand-placed children sort by their top edge, then from the reading side: x rising left to
    // right, falling right to left. stable_sort keeps creation order on ties.
    const bool rtl = parent->layoutDirection() == Qt::RightToLeft;
    std::stable_sort(loose.begin(), loose.end(), [rtl](const QWidget* a, const QWidget* b) {
        if (a->y() != b->y()) {
            return a->y() < b->y();
        }
        return rtl ? a->x() > b->x() : a->x() < b->x();
    });
    return ordered + loose;
}

void collect(QWidget* parent, QWidget* scope, QList<QWidget*>& out) {
    for (QWidget* w : childOrder(parent)) {
        // A hidden widget is skipped with its whole subtree. A visible non-stop is still
        // descended, so its children can count.
        if (w->isHidden()) {
            continue;
        }
        if (isStop(w, scope)) {
            out << w;
        }
        collect(w, scope, out);
    }
}
}  // namespace

namespace FocusOrder {

QList<QWidget*> chain(QWidget* scope) {
    QList<QWidget*> out;
    if (scope) {
        collect(scope, scope, out);
    }
    return out;
}

QWidget* next(QWidget* scope, QWidget* from, bool forward) {
    const QList<QWidget*> stops = chain(scope);
    if (stops.isEmpty()) {
        return nullptr;
    }
    int at = stops.indexOf(from);
    if (at < 0) {
        // From a view that is no stop itself (the layer, a container): its first or last stop.
        return forward ? stops.first() : stops.last();
    }
    // Going backward adds size - 1 instead of subtracting 1, so the modulo never sees a negative.
    // With 5 stops, stepping back from index 0 gives (0 + 4) % 5 = 4, the last stop.
    at = (at + (forward ? 1 : stops.size() - 1)) % stops.size();
    return stops.at(at);
}

void reveal(QWidget* widget) {
    // Every enclosing scroll area is asked, innermost first, with a 16-pixel margin.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(widget, 16, 16);
        }
    }
}

QString focusedName(const QWidget* scope) {
    QWidget* focused = QApplication::focusWidget();
    if (!scope || !focused || !scope->isAncestorOf(focused)) {
        return {};
    }
    return focused->objectName();
}

namespace {
bool focusNamed(QWidget* scope, const QString& name) {
    for (QWidget* w : scope->findChildren<QWidget*>(name)) {
        // The first visible, enabled match that takes Tab focus wins.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}
}  // namespace

void refocus(QWidget* scope, const QString& name) {
    if (!scope || name.isEmpty() || focusNamed(scope, name)) {
        return;
    }
    // Views just put into a layout show a moment later.
    QPointer<QWidget> target(scope);
    // One retry after the current event-loop turn; the guarded pointer skips it if scope was
    // deleted meanwhile.
    QTimer::singleShot(0, scope, [target, name] {
        if (target) {
            focusNamed(target, name);
        }
    });
}

}  // namespace FocusOrder
