/*
 * A stack of named pages sized to the navigator: each push builds a page from the route table, and
 * showTop() shows and raises the top page, hides the others and emits currentRouteChanged.
 * Replaced and popped pages are hidden and deleted later.
 */
#include "app/navigation/navigator.h"

#include "platform/logging/logger.h"

Navigator::Navigator(QList<Route> routes, QWidget* parent) : QWidget(parent), m_routes(std::move(routes)) {
    setObjectName(QStringLiteral("Navigator"));
}

Navigator* Navigator::of(const QWidget* widget) {
    // The search starts with `widget` itself, then climbs through its parents.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) {
            return navigator;
        }
    }
    return nullptr;
}

const Navigator::Route* Navigator::find(const QString& name) const {
    for (const Route& route : m_routes) {
        if (route.name == name) {
            return &route;
        }
    }
    return nullptr;
}

bool Navigator::hasRoute(const QString& name) const {
    return find(name) != nullptr;
}

QWidget* Navigator::build(const Route& route) {
    // A route without a builder, or one that returns null, still gets a blank page, so every entry
    // has a widget to show.
    QWidget* page = route.builder ? route.builder(this) : nullptr;
    if (!page) {
        page = new QWidget(this);
    }
    // Reparented in case the builder ignored `parent`.
    page->setParent(this);
    page->setGeometry(rect());
    return page;
}

bool Navigator::pushNamed(const QString& name) {
    const Route* route = find(name);
    if (!route) {
        Logger::error(QStringLiteral("❌ [Navigator] Unknown route: ") + name, QString());
        return false;
    }
    m_stack.append({name, build(*route)});
    showTop();
    return true;
}

bool Navigator::pushReplacementNamed(const QString& name) {
    const Route* route = find(name);
    if (!route) {
        Logger::error(QStringLiteral("❌ [Navigator] Unknown route: ") + name, QString());
        return false;
    }
    // The old page is taken off the stack first, so showTop() never touches it; it stays visible
    // until the new page is raised and only then is hidden and deleted. On an empty stack this
    // acts as a plain push.
    QPointer<QWidget> old = m_stack.isEmpty() ? nullptr : m_stack.takeLast().page;
    m_stack.append({name, build(*route)});
    showTop();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    return true;
}

bool Navigator::pop() {
    // The bottom page is never removed: with one entry this returns false.
    if (!canPop()) {
        return false;
    }
    QPointer<QWidget> old = m_stack.takeLast().page;
    showTop();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    return true;
}

QString Navigator::currentRouteName() const {
    return m_stack.isEmpty() ? QString() : m_stack.constLast().name;
}

QWidget* Navigator::currentPage() const {
    return m_stack.isEmpty() ? nullptr : m_stack.constLast().page.data();
}

QStringList Navigator::routeStack() const {
    QStringList names;
    for (const Entry& entry : m_stack) {
        names.append(entry.name);
    }
    return names;
}

void Navigator::showTop() {
    for (qsizetype i = 0; i < m_stack.size(); ++i) {
        QWidget* page = m_stack[i].page;
        // An entry whose page was deleted elsewhere is skipped.
        if (!page) {
            continue;
        }
        if (i == m_stack.size() - 1) {
            page->setGeometry(rect());
            page->show();
            page->raise();
        } else {
            page->hide();
        }
    }
    // Emitted after every push, replacement and pop, even when the name stays the same.
    Q_EMIT currentRouteChanged(currentRouteName());
}

void Navigator::resizeEvent(QResizeEvent*) {
    for (const Entry& entry : m_stack) {
        if (entry.page) {
            entry.page->setGeometry(rect());
        }
    }
}
