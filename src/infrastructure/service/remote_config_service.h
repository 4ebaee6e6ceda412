#pragma once

#include <QCoroTask>
#include <QObject>

// The remote flags the application reads: the hide-YouTube flag and the maintenance flag.
class RemoteConfigService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Configures the client and runs the first fetch; never fails.
    virtual QCoro::Task<> initialize() = 0;
    // The effective hide-YouTube flag after re-reading the active values (no request).
    virtual QCoro::Task<bool> fetchHideYoutubeFlag() = 0;
    virtual bool hideYoutube() const = 0;

    // Follows "is_maintenance".
    bool isMaintenance() const { return m_isMaintenance; }
    // Forces a fetch (no minimum interval), applies it and answers the maintenance flag.
    virtual QCoro::Task<bool> fetchIsMaintenance() = 0;

Q_SIGNALS:
    // Only when the value changes.
    void isMaintenanceChanged(bool isMaintenance);

protected:
    void setIsMaintenance(bool value) {
        if (value != m_isMaintenance) {
            m_isMaintenance = value;
            Q_EMIT isMaintenanceChanged(value);
        }
    }

private:
    bool m_isMaintenance = false;
};
