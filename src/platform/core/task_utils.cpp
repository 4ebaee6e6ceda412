/*
 * Runs unawaited coroutines inside a guard that awaits each one and catches whatever it throws,
 * logging the error with its tag and stack trace and passing both to the uncaught-error hook.
 */
#include "platform/core/task_utils.h"

#include "platform/core/app_exception.h"
#include "platform/core/error_hooks.h"
#include "platform/logging/logger.h"

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, QString tag) {
    try {
        // Awaiting the moved-in task is what brings its exception into this catch.
        co_await std::move(task);
    } catch (...) {
        const QString error = describeCurrentException();
        const QString stack = currentStackTrace(1);
        Logger::error(QStringLiteral("⚠️ [") + tag + QStringLiteral("] Unhandled error: ") + error,
                      stack);
        // Also offered to the uncaught-error hook (crash reporting, once start-up installed it).
        ErrorHooks::reportUncaughtError(error, stack);
    }
}
}  // namespace

void spawn(QCoro::Task<> task, const QString& tag) {
    guarded(std::move(task), tag);
}
