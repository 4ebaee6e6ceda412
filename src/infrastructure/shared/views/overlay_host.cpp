/*
 * Stacks the layers of one window and manages their lifetime, focus and keys. push builds a route
 * and appends it to m_routes; close removes it before it animates away. restack re-raises every
 * layer in a fixed order after each change. Toasts stack down the top-right corner, newest first,
 * and leave after three seconds. Snack bars wait in a queue, and the next one starts only when the
 * current one is gone. An application-wide event filter keeps Tab, key presses and focus inside
 * the modal layer: the cover if there is one, else the top route.
 */
#include "infrastructure/shared/views/overlay_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "infrastructure/shared/views/focus_order.h"

#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/toast_view.h"
#include "infrastructure/shared/views/wheel_guard.h"
#include "platform/logging/logger.h"

namespace {
// Toasts sit 16 px in from the top and right edges with 8 px between them. Snack bars sit 10 px
// above the bottom and at least 15 px in from each side.
constexpr int kToastMargin = 16;
constexpr int kToastGap = 8;
constexpr int kToastLifetimeMs = 3000;
constexpr int kSnackBottom = 10;
constexpr int kSnackSide = 15;

// False for a null ancestor and for a null or non-widget object.
bool within(const QWidget* ancestor, const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && ancestor && (widget == ancestor || ancestor->isAncestorOf(widget));
}

// Tab or Shift+Tab that moves focus (not one a multi-line editor types).
std::optional<bool> tabDirection(const QKeyEvent* key, const QObject* receiver) {
    // The keypad flag is masked out so that it alone does not stop a Tab from counting. Ctrl, Alt
    // or any other modifier gives nothing.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    bool forward;
    if (key->key() == Qt::Key_Tab && (mods == Qt::NoModifier)) {
        forward = true;
    } else if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier)) {
        forward = false;
    } else {
        return std::nullopt;
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(receiver); text && !text->tabChangesFocus()) {
        return std::nullopt;
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(receiver); text && !text->tabChangesFocus()) {
        return std::nullopt;
    }
    return forward;
}
}  // namespace

OverlayHost::OverlayHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OverlayHost"));
    // Watching the parent lets eventFilter follow its resizes. A host without a parent follows no
    // size.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    // An application-level filter sees each key press and focus change before its receiver does,
    // which lets the host confine them to the top layer.
    qApp->installEventFilter(this);
    // Every window has a host: the wheel scrolls its pages and never edits their controls.
    WheelGuard::install();
}

OverlayHost::~OverlayHost() {
    qApp->removeEventFilter(this);
    // Callers waiting on a route still get their answer (nothing).
    for (const auto& route : m_routes) {
        if (route) {
            route->leave(std::nullopt);
        }
    }
}

OverlayHost* OverlayHost::of(const QWidget* widget) {
    // Walks up the parent chain first. If that finds nothing, it searches the widget's window,
    // which also finds a host that is only a sibling of the widget.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* host = qobject_cast<OverlayHost*>(const_cast<QWidget*>(w))) {
            return host;
        }
    }
    if (widget) {
        if (auto* host = widget->window()->findChild<OverlayHost*>()) {
            return host;
        }
    }
    return nullptr;
}

void OverlayHost::setPage(QWidget* page) {
    if (m_page == page) {
        return;
    }
    if (m_page) {
        m_page->hide();
        // deleteLater rather than delete, so a page replaced from one of its own handlers is not
        // destroyed while that handler still runs.
        m_page->deleteLater();
    }
    m_page = page;
    if (page) {
        page->setParent(this);
        page->setGeometry(rect());
        page->show();
    }
    restack();
}

RouteHandle OverlayHost::push(const RouteOptions& options, const ContentBuilder& builder) {
    auto* route = new OverlayRoute(this, options);
    // Recorded before the content is built, so close can hand focus back to the widget that held
    // it before the route opened.
    route->m_focusBefore = QApplication::focusWidget();
    route->setGeometry(rect());
    QWidget* content = builder ? builder(route) : nullptr;
    route->setContent(content);
    m_routes.append(route);
    route->show();
    restack();
    route->enter();
    // While a cover is up, the new route lies under it and focus stays on the cover.
    focusLayer(m_cover ? m_cover.data() : route, content ? content->focusWidget() : nullptr);
    Q_EMIT routesChanged();
    return route;
}

QCoro::Task<std::optional<QVariant>> OverlayHost::open(const RouteOptions& options,
                                                       const ContentBuilder& builder) {
    const RouteHandle route = push(options, builder);
    return route->result();
}

bool OverlayHost::close(OverlayRoute* route, std::optional<QVariant> result) {
    if (!route || !isShown(route)) {
        return false;
    }
    // Only closing the top route moves focus. The route leaves m_routes before leave is called, so
    // topRoute already gives the next route down.
    const bool wasTop = topRoute() == route;
    m_routes.removeAll(route);
    QPointer<QWidget> focusBefore = route->m_focusBefore;
    route->leave(std::move(result));
    if (wasTop && !m_cover) {
        if (OverlayRoute* next = topRoute()) {
            // Focus returns to the widget that held it before the route opened only if that widget
            // lies in the new top route; otherwise focusLayer picks within that route.
            focusLayer(next, focusBefore && next->isAncestorOf(focusBefore) ? focusBefore.data() : nullptr);
        } else if (focusBefore) {
            focusBefore->setFocus(Qt::OtherFocusReason);
        }
    }
    Q_EMIT routesChanged();
    return true;
}

bool OverlayHost::pop(const QWidget* within, std::optional<QVariant> result) {
    OverlayRoute* route = routeOf(within);
    // Uses the route's own host, so the caller needs no pointer to it. False when within lies in
    // no route or the host is gone.
    OverlayHost* host = route ? route->m_host.data() : nullptr;
    return host && host->close(route, std::move(result));
}

OverlayRoute* OverlayHost::routeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<OverlayRoute*>(const_cast<QWidget*>(w))) {
            return route;
        }
    }
    return nullptr;
}

bool OverlayHost::isShown(const OverlayRoute* route) const {
    return route &&
           std::any_of(m_routes.cbegin(), m_routes.cend(), [route](const auto& r) { return r == route; });
}

OverlayRoute* OverlayHost::topRoute() const {
    // QPointer entries turn null when their route is deleted and are skipped, so the top is the
    // last live route.
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if (*it) {
            return *it;
        }
    }
    return nullptr;
}

QList<OverlayRoute*> OverlayHost::routes() const {
    QList<OverlayRoute*> list;
    for (const auto& r : m_routes) {
        if (r) {
            list.append(r);
        }
    }
    return list;
}

void OverlayHost::showToast(const QString& message, ToastKind kind) {
    auto* toast = new ToastView(message, kind, this);
    // Newest first: layoutToasts places index 0 at the top and pushes older toasts down.
    m_toasts.prepend(toast);
    connect(toast, &ToastView::closeRequested, this, [this, toast] { dismissToast(toast); });
    connect(toast, &ToastView::gone, this, [toast] {
        toast->hide();
        toast->deleteLater();
    });
    toast->show();
    layoutToasts();
    restack();
    toast->enter();
    // The timer and the close button both go through dismissToast, whose membership check makes
    // the later of the two do nothing.
    Motion::after(toast, kToastLifetimeMs, [this, toast] { dismissToast(toast); });
}

void OverlayHost::dismissToast(ToastView* toast) {
    if (!m_toasts.contains(toast)) {
        return;
    }
    m_toasts.removeAll(toast);
    toast->leave();
    layoutToasts();
}

QList<QWidget*> OverlayHost::toasts() const {
    QList<QWidget*> list;
    for (const auto& t : m_toasts) {
        if (t) {
            list.append(t);
        }
    }
    return list;
}

void OverlayHost::showSnackBar(const SnackBarRequest& request, const QWidget* from) {
    // Whether the bar shows above the cover is fixed at request time, and only for a request from
    // a widget inside the current cover.
    m_snackQueue.append({request, m_cover && within(m_cover, from)});
    if (!m_snackBar) {
        showNextSnackBar();
    }
}

void OverlayHost::showNextSnackBar() {
    if (m_snackQueue.isEmpty()) {
        return;
    }
    // Called when no bar is showing; the gone handler calls it again, so the queue drains one bar
    // at a time.
    const auto [request, aboveCover] = m_snackQueue.takeFirst();
    auto* bar = new SnackBarView(request, this);
    m_snackBar = bar;
    m_snackAboveCover = aboveCover;
    connect(bar, &SnackBarView::gone, this, [this, bar] {
        bar->hide();
        bar->deleteLater();
        if (m_snackBar == bar) {
            m_snackBar = nullptr;
        }
        showNextSnackBar();
    });
    bar->show();
    layoutSnackBar();
    restack();
    bar->enter();
    Motion::after(bar, request.durationMs, [bar] { bar->leave(); });
}

void OverlayHost::hideCurrentSnackBar() {
    // A bar that is already leaving is not sent leave again.
    if (m_snackBar && !m_snackBar->isLeaving()) {
        m_snackBar->leave();
    }
}

QWidget* OverlayHost::currentSnackBar() const {
    return m_snackBar && !m_snackBar->isLeaving() ? m_snackBar.data() : nullptr;
}

void OverlayHost::setCover(QWidget* cover) {
    if (cover == m_cover) {
        return;
    }
    if (m_cover) {
        m_cover->hide();
        m_cover->deleteLater();
    } else {
        // Focus is recorded only when the first cover appears, so replacing one cover with another
        // keeps the first widget to return to.
        m_focusBeforeCover = QApplication::focusWidget();
    }
    m_cover = cover;
    if (cover) {
        cover->setParent(this);
        cover->setGeometry(rect());
        cover->show();
        restack();
        focusLayer(cover);
    } else {
        restack();
        // Once the cover is gone, focus goes back into the top route. The widget focused before
        // the cover is preferred only if it lies in that route.
        if (OverlayRoute* top = topRoute()) {
            focusLayer(top, m_focusBeforeCover && top->isAncestorOf(m_focusBeforeCover)
                                ? m_focusBeforeCover.data()
                                : nullptr);
        } else if (m_focusBeforeCover) {
            m_focusBeforeCover->setFocus(Qt::OtherFocusReason);
        }
    }
}

void OverlayHost::restack() {
    // Each raise puts its widget on top, so the final order is: page, routes in push order, snack
    // bar, toasts from oldest to newest, then the cover. A snack bar flagged above the cover is
    // raised once more.
    if (m_page) {
        m_page->lower();
    }
    for (const auto& route : m_routes) {
        if (route) {
            route->raise();
        }
    }
    if (m_snackBar) {
        m_snackBar->raise();
    }
    for (auto it = m_toasts.crbegin(); it != m_toasts.crend(); ++it) {
        if (*it) {
            (*it)->raise();
        }
    }
    if (m_cover) {
        m_cover->raise();
        if (m_snackBar && m_snackAboveCover) {
            m_snackBar->raise();
        }
    }
}

void OverlayHost::layoutToasts() {
    int y = kToastMargin;
    for (const auto& toast : m_toasts) {
        if (!toast) {
            continue;
        }
        // Example: a 300-wide host, with kWidth larger than 268, gives w = 268 at x = 16. The next
        // toast starts 8 px below this one.
        const int w = std::min(ToastView::kWidth, width() - 2 * kToastMargin);
        const int h = toast->heightForWidth(w);
        toast->setGeometry(width() - kToastMargin - w, y, w, h);
        y += h + kToastGap;
    }
}

void OverlayHost::layoutSnackBar() {
    if (!m_snackBar) {
        return;
    }
    // At most 400 wide and centred. On an 800-wide host, w = 400 at x = 200; on a 300-wide host, w
    // = 270 at x = 15.
    const int w = std::min(400, width() - 2 * kSnackSide);
    const int h = m_snackBar->heightForWidth(w);
    m_snackBar->setGeometry((width() - w) / 2, height() - kSnackBottom - h, w, h);
}

QWidget* OverlayHost::modalLayer() const {
    if (m_cover) {
        return m_cover;
    }
    return topRoute();
}

void OverlayHost::focusLayer(QWidget* layer, QWidget* preferred) {
    if (!layer) {
        return;
    }
    if (!preferred) {
        // The widget that last had focus inside the layer, if any.
        preferred = layer->focusWidget();
    }
    // The preferred widget is used only if it is a visible, enabled descendant of the layer.
    // Otherwise the layer takes focus itself, unless focus already lies inside it.
    if (preferred && preferred != layer && layer->isAncestorOf(preferred) && preferred->isVisible() &&
        preferred->isEnabled()) {
        preferred->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!within(layer, QApplication::focusWidget())) {
        // A NoFocus layer cannot take focus, so it gets ClickFocus first; any other policy is
        // kept.
        layer->setFocusPolicy(layer->focusPolicy() == Qt::NoFocus ? Qt::ClickFocus : layer->focusPolicy());
        layer->setFocus(Qt::OtherFocusReason);
    }
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    // The host only resizes itself here; the parent's resize event carries on untouched.
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        return false;
    }
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn) {
        return false;
    }
    // Tab is handled for presses on the parent as well as inside the host. It is consumed even
    // when no target is found, so focus never leaves the scope.
    if (type == QEvent::KeyPress && (watched == parent() || within(this, watched))) {
        // Tab walks the controls of the top layer in reading order, and never leaves it.
        auto* key = static_cast<QKeyEvent*>(event);
        if (const std::optional<bool> forward = tabDirection(key, watched)) {
            // With no cover or route up, Tab cycles through the page.
            QWidget* scope = modalLayer() ? modalLayer() : m_page.data();
            if (scope && (watched == parent() || within(scope, watched))) {
                // A control with parts of its own walks them first.
                if (auto* parts = dynamic_cast<FocusParts*>(watched);
                    parts && parts->focusNextPart(*forward)) {
                    return true;
                }
                if (QWidget* target = FocusOrder::next(scope, qobject_cast<QWidget*>(watched), *forward)) {
                    target->setFocus(*forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    FocusOrder::reveal(target);
                }
                return true;
            }
        }
    }
    if (!within(this, watched)) {
        return false;
    }
    QWidget* layer = modalLayer();
    if (!layer) {
        return false;
    }
    if (type == QEvent::FocusIn) {
        // Keyboard focus never rests below the top layer.
        if (!within(layer, watched)) {
            focusLayer(layer);
        }
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (!within(layer, watched)) {
        return true;  // nothing below the top layer takes keys
    }
    // Escape closes the top route only when no cover is up and that route is dismissible. Under a
    // cover, Escape is swallowed.
    if (key->key() == Qt::Key_Escape) {
        if (!m_cover) {
            OverlayRoute* top = topRoute();
            if (top && top->options().dismissible) {
                close(top);
                return true;
            }
        }
        if (m_cover) {
            return true;
        }
        // A full page with a back button handles Escape itself (the key reaches its content
        // even while focus rests on the route).
        OverlayRoute* top = topRoute();
        if (top && top->content() && !within(top->content(), watched)) {
            // Once: a content that ignores the key hands it back up to its route.
            static bool forwarding = false;
            // The flag stays set while the copy is delivered. If the content ignores the copy and
            // it propagates up to the route, this branch swallows it instead of sending it again.
            if (!forwarding) {
                forwarding = true;
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(top->content(), &copy);
                forwarding = false;
            }
            return true;
        }
        return false;
    }
    return false;
}

void OverlayHost::resizeEvent(QResizeEvent*) {
    if (m_page) {
        m_page->setGeometry(rect());
    }
    for (const auto& route : m_routes) {
        if (route) {
            route->setGeometry(rect());
        }
    }
    // Routes still leaving are children too.
    for (auto* route : findChildren<OverlayRoute*>(Qt::FindDirectChildrenOnly)) {
        route->setGeometry(rect());
    }
    if (m_cover) {
        m_cover->setGeometry(rect());
    }
    layoutToasts();
    layoutSnackBar();
}
