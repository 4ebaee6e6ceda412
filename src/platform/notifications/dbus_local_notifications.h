#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QVariantList>
#include <map>
#include <memory>

#include "platform/core/async_lock.h"
#include "platform/notifications/local_notifications.h"

// Local notifications through the desktop's org.freedesktop.Notifications service.
// The server numbers notifications itself: the number it gave for a caller's id is passed
// back as replaces_id, so each id keeps one notification on screen. Calls for one id run in
// the order they were made, so a late progress update can never cover a completion.
class DbusLocalNotifications : public QObject, public LocalNotifications {
    Q_OBJECT
public:
    explicit DbusLocalNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);

    QCoro::Task<> initialize(NotificationInitSettings settings, TapHandler onTap) override;
    QCoro::Task<> show(LocalNotification notification) override;

    // Markup servers would otherwise interpret text that comes from outside.
    static QString escapeMarkup(const QString& text);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString& actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    QCoro::Task<QDBusMessage> call(QString method, QVariantList arguments);
    QCoro::Task<> notify(LocalNotification notification);

    QDBusConnection m_connection;
    TapHandler m_onTap;
    bool m_signalsConnected = false;
    bool m_bodyMarkup = false;
    QHash<int, uint> m_serverIds;
    QHash<uint, QString> m_payloads;
    // One lock per caller's id, so its calls reach the server one after the other.
    std::map<int, std::unique_ptr<AsyncLock>> m_order;
};
