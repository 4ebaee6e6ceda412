#include "infrastructure/di/app_state_observer.h"

#include "platform/logging/logger.h"

void AppStateObserver::onChange(const CubitBase& cubit, const QString& currentState,
                                const QString& nextState) {
    Logger::debug(QStringLiteral("onChange(") + cubit.typeName() +
                  QStringLiteral(", Change { currentState: ") + currentState +
                  QStringLiteral(", nextState: ") + nextState + QStringLiteral(" })"));
}

void AppStateObserver::onError(const CubitBase& cubit, const QString& error, const QString& stackTrace) {
    Logger::debug(QStringLiteral("onError(") + cubit.typeName() + QStringLiteral(", ") + error +
                  QStringLiteral(", ") + stackTrace + QStringLiteral(")"));
}
