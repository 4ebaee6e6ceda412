/*
 * Drives widgets for view tests with synthetic left-button mouse and wheel events, and turns
 * coroutine results into shared outcomes a test can poll. Points default to (-1, -1), which
 * resolve maps to the widget's centre; moveTo takes its point as given. capture and captureText
 * start the awaiting coroutine and hand back the outcome it fills, which both of them hold.
 */
#include "support/ui_test_kit.h"

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include "infrastructure/shared/views/motion.h"
#include "platform/logging/logger.h"

namespace UiTestKit {
namespace {
QPoint resolve(QWidget* widget, QPoint at) {
    // Because of this, the point (-1, -1) itself cannot be aimed at through these helpers.
    return at == QPoint(-1, -1) ? widget->rect().center() : at;
}
}  // namespace

void init() {
    Logger::setConsoleEnabled(false);
    Motion::setDurationScale(0.0);
}

void useManualClock(bool manual) {
    Motion::setManualClock(manual);
}

void press(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, {}, resolve(widget, at));
}

void release(QWidget* widget, QPoint at) {
    QTest::mouseRelease(widget, Qt::LeftButton, {}, resolve(widget, at));
}

void moveTo(QWidget* widget, QPoint at) {
    // QTest::mouseMove does not carry the pressed button; send the event directly.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &move);
}

void click(QWidget* widget, QPoint at) {
    press(widget, at);
    release(widget, at);
}

void clickAt(QWidget* window, QPoint at) {
    // A point over no child, or outside the window, falls back to the window itself.
    QWidget* target = window->childAt(at);
    if (!target) {
        target = window;
    }
    click(target, target->mapFrom(window, at));
}

void wheel(QWidget* widget, int notches, QPoint at) {
    const QPointF local = resolve(widget, at);
    // One notch is 120 units of angle delta, so 3 notches give (0, 360).
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Marked as coming from the window system: only such a wheel gives the focus and travels
    // up to the parents.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}
}  // namespace UiTestKit

namespace UiTestKit {
namespace {
QCoro::Task<> record(QCoro::Task<std::optional<QVariant>> task, std::shared_ptr<Outcome> outcome) {
    outcome->value = co_await std::move(task);
    outcome->done = true;
}
}  // namespace

std::shared_ptr<Outcome> capture(QCoro::Task<std::optional<QVariant>> task) {
    auto outcome = std::make_shared<Outcome>();
    // Not awaited here. done is already true on return if the task finished without suspending;
    // otherwise it turns true later from the event loop.
    record(std::move(task), outcome);
    return outcome;
}

namespace {
QCoro::Task<> recordText(QCoro::Task<std::optional<QString>> task, std::shared_ptr<TextOutcome> outcome) {
    outcome->value = co_await std::move(task);
    outcome->done = true;
}
}  // namespace

std::shared_ptr<TextOutcome> captureText(QCoro::Task<std::optional<QString>> task) {
    auto outcome = std::make_shared<TextOutcome>();
    recordText(std::move(task), outcome);
    return outcome;
}
}  // namespace UiTestKit
