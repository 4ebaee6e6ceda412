#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "platform/core/async_lock.h"
#include "platform/notifications/local_notifications.h"

// The desktop notification of each download: a silent progress notification while it runs,
// replaced by an alerting completion or failure notification. Nothing here ever throws to
// the caller: every problem is logged and the download carries on.
class NotificationService {
public:
    explicit NotificationService(std::shared_ptr<LocalNotifications> client);
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // The process-wide service; wiring installs the real one, tests install one over a fake.
    static NotificationService& instance();
    static void setInstance(std::shared_ptr<NotificationService> service);

    // The notification id of a download: its id (milliseconds since the epoch, as text) read
    // as an integer, modulo 2147483647. A text that is not a number gives 0.
    static int notificationIdFor(const QString& downloadId);

    // Connects to the desktop's notification service once; throws when that fails, and a
    // later call tries again.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    QCoro::Task<> showDownloadProgress(int id, int percent, QString title);
    QCoro::Task<> showDownloadComplete(QString path, int id, QString title);
    QCoro::Task<> showDownloadFailed(QString message, int id, QString title);

private:
    static void onNotificationTapped(const QString& payload);
    QCoro::Task<> showGuarded(LocalNotification notification, const char* operation);

    std::shared_ptr<LocalNotifications> m_client;
    bool m_initialized = false;
    // No server was found: said once, quiet until one answers again.
    bool m_serverMissing = false;
    // Downloads started together share one initialisation.
    AsyncLock m_initializing;
};
