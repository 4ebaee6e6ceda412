#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "support/ui_test_kit.h"

class FakeLocalNotifications;
class HomePage;
class TestEnvironment;

// The real app in a home of its own for the end-to-end roads: the first-run screens already
// seen, English chosen, no animations, and a stand-in for the desktop's notification server
// (the one outside piece the roads leave out). The window goes through the production start-up.
class E2eApp {
public:
    E2eApp();
    ~E2eApp();
    E2eApp(const E2eApp&) = delete;
    E2eApp& operator=(const E2eApp&) = delete;

    TestEnvironment& env() const { return *m_env; }
    FakeLocalNotifications& notifications() const { return *m_notifications; }

    // Points the backend at `apiBase` the way a user would: through the settings file.
    static void useBackend(const QString& apiBase);

    // Shows the window at `size`, runs the app's start-up and waits for the home page. False
    // when the home page never showed.
    bool start(QSize size);

    QWidget* window() const { return m_window.get(); }
    HomePage* page() const { return m_page; }
    OverlayHost* host() const;

    // The content of the overlay route on top, when it is shown and is a T.
    template <class T>
    T* top() const {
        OverlayRoute* route = host()->topRoute();
        return route && route->isShown() ? qobject_cast<T*>(route->content()) : nullptr;
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::shared_ptr<FakeLocalNotifications> m_notifications;
    std::unique_ptr<QWidget> m_window;
    HomePage* m_page = nullptr;
};

namespace E2e {
// A mouse click in the middle of `widget`, then one turn of the event loop.
void click(QWidget* widget);

using UiTestKit::visibleChild;

// The "text" property of the visible child named `name`; empty when there is none.
QString text(const QWidget* root, const QString& name);
}  // namespace E2e
