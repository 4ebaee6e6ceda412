#pragma once

#include <QWidget>

// Shared set-up for the view tests: zero-length animations, a hand-moved motion clock when
// asked, and helpers to click views the way a user would.
namespace UiTestKit {
void init();  // call from initTestCase
void useManualClock(bool manual);

void press(QWidget* widget, QPoint at = QPoint(-1, -1));
void release(QWidget* widget, QPoint at = QPoint(-1, -1));
void moveTo(QWidget* widget, QPoint at);
void click(QWidget* widget, QPoint at = QPoint(-1, -1));
// Clicks at `at` in `window` coordinates, delivered to whatever widget lies there.
void clickAt(QWidget* window, QPoint at);
// Turns the mouse wheel by `notches` (negative: towards the user, scrolling down) over
// `widget` as the window system delivers it: the wheel may give the widget the focus, and it
// goes on to the parents while none takes it.
void wheel(QWidget* widget, int notches, QPoint at = QPoint(-1, -1));

// The first shown child of `root` that is a T (named `name`, when one is given).
template <class T>
T* visibleChild(const QWidget* root, const QString& name = QString()) {
    for (T* child : root->findChildren<T*>(name)) {
        if (child->isVisible()) {
            return child;
        }
    }
    return nullptr;
}
}  // namespace UiTestKit

#include <QCoroTask>
#include <QVariant>
#include <memory>
#include <optional>

namespace UiTestKit {
// What an awaited overlay result came back with.
struct Outcome {
    bool done = false;
    std::optional<QVariant> value;
};

// Awaits `task` in the background and records its result in the returned outcome.
std::shared_ptr<Outcome> capture(QCoro::Task<std::optional<QVariant>> task);

// The same for a text result (a name typed into a dialog).
struct TextOutcome {
    bool done = false;
    std::optional<QString> value;
};
std::shared_ptr<TextOutcome> captureText(QCoro::Task<std::optional<QString>> task);
}  // namespace UiTestKit
