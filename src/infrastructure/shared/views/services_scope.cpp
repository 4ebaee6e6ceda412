/*
 * Keeps the services in a ServicesHolder that is a child of the scope widget, and points to it
 * from a dynamic property that holds a QPointer. Lookups walk up the parent widgets and read that
 * property. Since the holder is a child QObject, it is destroyed with the scope, and the QPointer
 * then reads null.
 */
#include "infrastructure/shared/views/services_scope.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {
const char* const kProperty = "_klipvane_app_services";

// Owned by the scope widget, so the services go with it.
class ServicesHolder : public QObject {
public:
    ServicesHolder(const AppServices& services, QObject* parent) : QObject(parent), services(services) {}
    AppServices services;
};
}  // namespace

void ServicesScope::provide(QWidget* scope, const AppServices& services) {
    const QVariant old = scope->property(kProperty);
    if (old.isValid()) {
        // Deletes the earlier holder so that a repeat call leaves one copy. A holder that is
        // already gone reads as null, and deleting null does nothing.
        delete old.value<QPointer<QObject>>().data();
    }
    auto* holder = new ServicesHolder(services, scope);
    scope->setProperty(kProperty, QVariant::fromValue(QPointer<QObject>(holder)));
}

const AppServices* ServicesScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kProperty);
        if (value.isValid()) {
            // A property left behind by a destroyed holder yields null here, and the walk goes on
            // to the next ancestor.
            if (auto* holder = static_cast<ServicesHolder*>(value.value<QPointer<QObject>>().data())) {
                return &holder->services;
            }
        }
    }
    return nullptr;
}
