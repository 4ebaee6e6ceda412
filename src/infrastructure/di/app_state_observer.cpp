#include "infrastructure/di/app_state_observer.h"

#include "platform/logging/log_text.h"
#include "platform/logging/logger.h"

namespace {
// A state can hold a whole backend reply: the log keeps its head, masked before it is cut.
QString stateText(const QString& state) {
    return LogText::head(LogText::redact(state), AppStateObserver::maxStateChars);
}
}  // namespace

void AppStateObserver::onChange(const CubitBase& cubit, const QString& currentState,
                                const QString& nextState) {
    Logger::debug(QStringLiteral("onChange(") + cubit.typeName() +
                  QStringLiteral(", Change { currentState: ") + stateText(currentState) +
                  QStringLiteral(", nextState: ") + stateText(nextState) + QStringLiteral(" })"));
}

void AppStateObserver::onError(const CubitBase& cubit, const QString& error, const QString& stackTrace) {
    Logger::debug(QStringLiteral("onError(") + cubit.typeName() + QStringLiteral(", ") + stateText(error) +
                  QStringLiteral(", ") + stackTrace + QStringLiteral(")"));
}
