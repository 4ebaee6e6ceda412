#pragma once

#include "platform/state/cubit.h"

// Logs every state change and error of every state holder to the debug log.
class AppStateObserver : public CubitObserver {
public:
    void onChange(const CubitBase& cubit, const QString& currentState, const QString& nextState) override;
    void onError(const CubitBase& cubit, const QString& error, const QString& stackTrace) override;
};
