/*
 * Every event delivery runs QApplication::notify inside AppEngine::deliverGuarded.
 */
#include "klipvane_application.h"

#include "app_engine.h"

bool KlipvaneApplication::notify(QObject* receiver, QEvent* event) {
    return AppEngine::deliverGuarded([&] { return QApplication::notify(receiver, event); }, receiver, event);
}
