#pragma once

#include <QString>
#include <functional>

class QEvent;
class QObject;

// An error caught at the boundary of a view or a state holder.
struct UiErrorDetails {
    QString exception;   // the error's text
    QString stackTrace;  // may be empty
    QString context;     // where it was caught, may be empty
};

// The process-wide receivers of errors nobody else handled: the UI error handler (errors that
// views report from their boundary) and the uncaught-error hook (errors that escape a task
// nobody awaits). Start-up installs both; they live until the process ends.
class ErrorHooks {
public:
    using UiErrorHandler = std::function<void(const UiErrorDetails&)>;
    // Answers true when it handled the error.
    using UncaughtErrorHandler = std::function<bool(const QString& error, const QString& stackTrace)>;

    static void setUiErrorHandler(UiErrorHandler handler);
    static UiErrorHandler uiErrorHandler();
    static void setUncaughtErrorHandler(UncaughtErrorHandler handler);
    static UncaughtErrorHandler uncaughtErrorHandler();

    // Hands the details to the UI error handler; without one, writes them to the debug log.
    static void reportUiError(const UiErrorDetails& details);
    // Hands the error to the uncaught-error hook; false when there is none or it declined.
    static bool reportUncaughtError(const QString& error, const QString& stackTrace);

    // Runs `deliver` (the application's delivery of `event` to `receiver`). An exception that
    // escapes the event handler or a slot it ran goes to the UI error handler instead of
    // ending the program; the event then counts as not handled.
    static bool deliverGuarded(const std::function<bool()>& deliver, const QObject* receiver,
                               const QEvent* event);

    // Removes both (tests only).
    static void reset();
};
