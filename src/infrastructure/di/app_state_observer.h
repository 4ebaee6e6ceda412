#pragma once

#include "platform/state/cubit.h"

// Logs every state change and error of every state holder to the debug log; each state's
// text is cut to maxStateChars.
class AppStateObserver : public CubitObserver {
public:
    static constexpr qsizetype maxStateChars = 8192;

    void onChange(const CubitBase& cubit, const QString& currentState, const QString& nextState) override;
    void onError(const CubitBase& cubit, const QString& error, const QString& stackTrace) override;
};
