/*
 * Turns a home state into text for the state log. An error type becomes its lowercase name; the
 * generic case, and any value outside the three listed, falls through to "generic". Each state
 * kind becomes its name with its contents in parentheses, for example "HomeError(timeout)" when no
 * message is set.
 */
#include "features/home/presentation/cubit/home_state.h"

QString homeErrorTypeName(HomeErrorType type) {
    switch (type) {
        case HomeErrorType::timeout:
            return QStringLiteral("timeout");
        case HomeErrorType::server:
            return QStringLiteral("server");
        case HomeErrorType::generic:
            break;
    }
    return QStringLiteral("generic");
}

QString HomeState::toString() const {
    if (isInitial()) {
        return QStringLiteral("HomeInitial()");
    }
    if (isLoading()) {
        return QStringLiteral("HomeLoading()");
    }
    if (const HomeSuccess* s = success()) {
        return QStringLiteral("HomeSuccess(") + s->result.toString() + QLatin1Char(')');
    }
    // None of the three earlier kinds matched, so the state holds a HomeError and e is not null.
    const HomeError* e = error();
    QString text = QStringLiteral("HomeError(") + homeErrorTypeName(e->type);
    if (e->message) {
        text += QStringLiteral(", ") + *e->message;
    }
    return text + QLatin1Char(')');
}
