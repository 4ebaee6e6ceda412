/*
 * Keeps two process-wide error callbacks in one lazily built static and routes errors to them.
 * reportUiError() falls back to the error log when no UI handler is set, and reportUncaughtError()
 * answers false when there is no hook. deliverGuarded() turns an exception thrown during event
 * delivery into a UI error report. The getters and reporters copy the stored std::function, so a
 * handler may replace itself while it runs.
 */
#include "platform/core/error_hooks.h"

#include <QEvent>
#include <QMetaEnum>
#include <QObject>

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"

namespace {
struct Hooks {
    ErrorHooks::UiErrorHandler ui;
    ErrorHooks::UncaughtErrorHandler uncaught;
};

// A function-local static is built on first use, so a handler set from another static initialiser
// finds it ready.
Hooks& hooks() {
    static Hooks h;
    return h;
}
}  // namespace

void ErrorHooks::setUiErrorHandler(UiErrorHandler handler) {
    hooks().ui = std::move(handler);
}
ErrorHooks::UiErrorHandler ErrorHooks::uiErrorHandler() {
    return hooks().ui;
}
void ErrorHooks::setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    hooks().uncaught = std::move(handler);
}
ErrorHooks::UncaughtErrorHandler ErrorHooks::uncaughtErrorHandler() {
    return hooks().uncaught;
}

void ErrorHooks::reportUiError(const UiErrorDetails& details) {
    // A copy: the handler may replace itself while it runs.
    if (const UiErrorHandler handler = hooks().ui) {
        handler(details);
        return;
    }
    // Without a handler the details go to the error log, and an empty stack trace is replaced by
    // one taken here.
    Logger::error(details.exception,
                  details.stackTrace.isEmpty() ? currentStackTrace(2) : details.stackTrace);
}

bool ErrorHooks::reportUncaughtError(const QString& error, const QString& stackTrace) {
    if (const UncaughtErrorHandler handler = hooks().uncaught) {
        return handler(error, stackTrace);
    }
    return false;
}

bool ErrorHooks::deliverGuarded(const std::function<bool()>& deliver, const QObject* receiver,
                                const QEvent* event) {
    try {
        return deliver();
    } catch (...) {
        const QString error = describeCurrentException();
        const QString stack = currentStackTrace(1);
        // Builds text such as: event MouseButtonPress to QPushButton "ok". A type without an enum
        // key shows its number instead, and a null event leaves just "event ".
        QString where = QStringLiteral("event ");
        if (event) {
            const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
            where += name ? QString::fromLatin1(name) : QString::number(int(event->type()));
        }
        if (receiver) {
            where += QStringLiteral(" to ") + QString::fromLatin1(receiver->metaObject()->className());
            if (!receiver->objectName().isEmpty()) {
                where += QStringLiteral(" \"") + receiver->objectName() + QLatin1Char('"');
            }
        }
        reportUiError({error, stack, where});
        // False tells the caller that the event was not handled.
        return false;
    }
}

void ErrorHooks::reset() {
    // Assigning a fresh Hooks clears both handlers at once.
    hooks() = Hooks{};
}
