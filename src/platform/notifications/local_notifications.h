#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

#include "platform/core/app_exception.h"

// What the application asks of the desktop when it starts showing notifications.
struct NotificationInitSettings {
    // Permissions to ask for (platforms without a permission step ignore them).
    bool requestAlert = true;
    bool requestSound = true;
    bool requestBadge = true;
    bool requestProvisional = false;
    bool requestCritical = false;
    // How notifications appear while the application is in front.
    bool foregroundAlert = true;
    bool foregroundSound = true;
    bool foregroundBadge = true;
    bool foregroundBanner = true;
    bool foregroundList = true;

    bool operator==(const NotificationInitSettings&) const = default;
};

// How one notification presents itself: a silent one neither pops up nor plays a sound.
struct NotificationPresentation {
    bool alert = true;
    bool sound = true;
    bool badge = true;

    bool operator==(const NotificationPresentation&) const = default;
};

struct LocalNotification {
    // The caller's id: a later notification with the same id replaces the earlier one.
    int id = 0;
    QString title;
    // Plain text; a client whose server renders markup escapes it.
    QString body;
    // Handed to the tap handler when the notification is activated; empty for none.
    QString payload;
    NotificationPresentation presentation;

    bool operator==(const LocalNotification&) const = default;
};

// No notification server is there to talk to (no session bus, or nobody owns the service).
class NotificationServerMissing : public AppException {
public:
    using AppException::AppException;
};

// The desktop's local-notification service. Every call may throw AppException (a refused
// call), NotificationServerMissing when there is no server; callers decide whether to carry on.
class LocalNotifications {
public:
    using TapHandler = std::function<void(const QString& payload)>;

    virtual ~LocalNotifications() = default;

    // Connects to the service; `onTap` receives the payload of an activated notification.
    // May be called again after a failure.
    virtual QCoro::Task<> initialize(NotificationInitSettings settings, TapHandler onTap) = 0;
    virtual QCoro::Task<> show(LocalNotification notification) = 0;
};
