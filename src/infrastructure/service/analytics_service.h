#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

// Usage analytics: named events with optional parameters. Never fails.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual QCoro::Task<> logEvent(QString name, QVariantMap parameters = {}) = 0;
};
