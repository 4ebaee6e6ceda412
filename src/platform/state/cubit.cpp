/*
 * Keeps one process-wide observer for all state holders and forwards their errors to it. An error
 * from a closed holder, or one raised while no observer is installed, is dropped.
 */
#include "platform/state/cubit.h"

#include "platform/logging/logger.h"

namespace {
std::shared_ptr<CubitObserver>& installedObserver() {
    static std::shared_ptr<CubitObserver> observer;
    return observer;
}
}  // namespace

void CubitBase::addError(const QString& error, const QString& stackTrace) {
    if (m_closed) {
        return;
    }
    if (auto* obs = observer()) {
        // An empty trace is replaced by the current stack, so callers may leave it out.
        obs->onError(*this, error, stackTrace.isEmpty() ? currentStackTrace(2) : stackTrace);
    }
}

void CubitBase::setObserver(std::shared_ptr<CubitObserver> observer) {
    installedObserver() = std::move(observer);
}

CubitObserver* CubitBase::observer() {
    return installedObserver().get();
}
