#include "platform/core/task_utils.h"

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, QString tag) {
    try {
        co_await std::move(task);
    } catch (...) {
        Logger::error(QStringLiteral("⚠️ [") + tag + QStringLiteral("] Unhandled error: ") +
                      describeCurrentException());
    }
}
}  // namespace

void spawn(QCoro::Task<> task, const QString& tag) { guarded(std::move(task), tag); }
