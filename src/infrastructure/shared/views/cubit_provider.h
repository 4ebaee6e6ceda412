#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

// Hands a state holder to every view below a widget without passing it through each
// constructor: provide() marks the scope, of() finds the nearest one above a view. Providing
// neither creates nor closes the holder. Sheets and dialogs live in overlay routes outside
// the page, so they do not see what the page provides; they are given it again.
class CubitProvider {
public:
    template <class T>
    static void provide(QWidget* scope, T* holder) {
        scope->setProperty(key<T>().constData(), QVariant::fromValue(QPointer<QObject>(holder)));
    }

    // The holder of type T provided nearest above `widget` (the widget itself included), or
    // nullptr.
    template <class T>
    static T* of(const QWidget* widget) {
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            const QVariant value = w->property(key<T>().constData());
            if (value.isValid()) {
                return qobject_cast<T*>(value.value<QPointer<QObject>>().data());
            }
        }
        return nullptr;
    }

private:
    template <class T>
    static QByteArray key() {
        return QByteArrayLiteral("_klipvane_provided_") + T::staticMetaObject.className();
    }
};
