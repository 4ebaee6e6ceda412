#pragma once

#include <QList>

#include "platform/notifications/local_notifications.h"

// Records what would reach the desktop. Failures can be scripted, and tap() plays the user
// activating a notification.
class FakeLocalNotifications : public LocalNotifications {
public:
    QCoro::Task<> initialize(NotificationInitSettings settings, TapHandler onTap) override;
    QCoro::Task<> show(LocalNotification notification) override;

    // Delivers `payload` to the tap handler given at initialisation.
    void tap(const QString& payload) const;

    int initializeCalls = 0;
    QList<NotificationInitSettings> initializeSettings;
    QList<LocalNotification> shown;
    // Calls to fail before succeeding again; each failure throws AppException(failureMessage).
    int failInitializeTimes = 0;
    int failShowTimes = 0;
    QString failureMessage = QStringLiteral("notification service unavailable");
    // Failures throw NotificationServerMissing instead (no server on the bus).
    bool failAsMissingServer = false;

private:
    void fail() const;

    TapHandler m_onTap;
};
