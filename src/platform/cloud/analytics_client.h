#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

// The analytics client the services use; tests hand in a fake.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    // Records one event; throws CloudException when it is refused.
    virtual QCoro::Task<> logEvent(QString name, QVariantMap parameters) = 0;
};
