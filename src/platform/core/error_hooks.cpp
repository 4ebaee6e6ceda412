#include "platform/core/error_hooks.h"

#include "platform/logging/logger.h"

namespace {
struct Hooks {
    ErrorHooks::UiErrorHandler ui;
    ErrorHooks::UncaughtErrorHandler uncaught;
};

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
    Logger::error(details.exception,
                  details.stackTrace.isEmpty() ? currentStackTrace(2) : details.stackTrace);
}

bool ErrorHooks::reportUncaughtError(const QString& error, const QString& stackTrace) {
    if (const UncaughtErrorHandler handler = hooks().uncaught) {
        return handler(error, stackTrace);
    }
    return false;
}

void ErrorHooks::reset() {
    hooks() = Hooks{};
}
