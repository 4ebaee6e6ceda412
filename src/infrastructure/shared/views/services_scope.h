#pragma once

#include "infrastructure/di/app_services.h"

class QWidget;

// Hands the application's services to every view below a widget: the root view provides
// them once, a view finds the nearest provision above it (itself included). Overlay routes
// sit below the root view, so sheets and dialogs find them too; a test's window provides its
// own (fakes).
class ServicesScope {
public:
    // Provides a copy of `services` below `scope` (a later call replaces it).
    static void provide(QWidget* scope, const AppServices& services);
    // The services provided nearest above `widget`, or nullptr when none are.
    static const AppServices* of(const QWidget* widget);
};
