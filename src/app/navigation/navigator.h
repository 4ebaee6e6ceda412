#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// A stack of full-size pages, each made from a named route of a fixed table. Only the top
// page is visible; pages below it keep their state. It sits in the window's page layer, so
// side sheets, dialogs, toasts and the cover all lie above every page.
class Navigator : public QWidget {
    Q_OBJECT
public:
    // Builds a route's page as a child of `parent`.
    using PageBuilder = std::function<QWidget*(QWidget* parent)>;
    struct Route {
        QString name;
        PageBuilder builder;
    };

    explicit Navigator(QList<Route> routes, QWidget* parent = nullptr);

    // The navigator `widget` lives in (nullptr when there is none).
    static Navigator* of(const QWidget* widget);

    bool hasRoute(const QString& name) const;
    // Opens the named route above the current page. False (and logged) for an unknown name.
    bool pushNamed(const QString& name);
    // Opens the named route in place of the current page, which is removed for good.
    bool pushReplacementNamed(const QString& name);
    bool canPop() const { return m_stack.size() > 1; }
    // Removes the current page unless it is the only one.
    bool pop();

    QString currentRouteName() const;
    QWidget* currentPage() const;
    // Route names from the bottom of the stack to the top.
    QStringList routeStack() const;

Q_SIGNALS:
    void currentRouteChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QString name;
        QPointer<QWidget> page;
    };
    const Route* find(const QString& name) const;
    QWidget* build(const Route& route);
    void showTop();

    QList<Route> m_routes;
    QList<Entry> m_stack;
};
