#pragma once

#include <QCoroTask>
#include <QString>

#include "platform/core/error_hooks.h"

// Crash reporting: the error hooks hand their errors to it. Never fails.
class CrashReportingService {
public:
    virtual ~CrashReportingService() = default;
    virtual QCoro::Task<> setCollectionEnabled(bool enabled) = 0;
    // Errors nobody else caught; recorded as fatal.
    virtual QCoro::Task<> recordError(QString error, QString stackTrace) = 0;
    // Errors that views report from their boundary; recorded as fatal.
    virtual QCoro::Task<> recordUiToolkitError(UiErrorDetails details) = 0;
};
