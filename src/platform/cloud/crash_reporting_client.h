#pragma once

#include <QCoroTask>
#include <QString>

// The crash-reporting client the services use; tests hand in a fake.
class CrashReportingClient {
public:
    virtual ~CrashReportingClient() = default;

    virtual QCoro::Task<> setCrashlyticsCollectionEnabled(bool enabled) = 0;
    virtual bool isCrashlyticsCollectionEnabled() const = 0;
    // An error with its stack trace.
    virtual QCoro::Task<> recordError(QString error, QString stackTrace, bool fatal) = 0;
    // An error that a view reported from its boundary, with where it was caught.
    virtual QCoro::Task<> recordUiError(QString exception, QString stackTrace, QString context,
                                        bool fatal) = 0;
};
