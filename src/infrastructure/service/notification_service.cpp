/*
 * Shows download progress, completion and failure as local notifications through a
 * LocalNotifications client, behind a process-wide instance that setInstance() can replace. Every
 * show goes through showGuarded(), which first awaits initialize(). A mutex there makes concurrent
 * first calls initialize the client once. When the notification server is missing, the initialized
 * flag is cleared so the next show tries again. Failures are logged and never reach callers of the
 * show methods.
 */
#include "infrastructure/service/notification_service.h"

#include <exception>

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"
#include "platform/notifications/dbus_local_notifications.h"

namespace {
// A function-local static that stays empty until instance() or setInstance() fills it.
std::shared_ptr<NotificationService>& current() {
    static std::shared_ptr<NotificationService> service;
    return service;
}

// Keeps ids in 0 to 2147483646, within int.
constexpr qint64 kNotificationIdModulus = 2147483647;

// Progress updates stay quiet; the end of a download alerts.
constexpr NotificationPresentation kSilent{false, false, false};
constexpr NotificationPresentation kAlerting{true, true, true};
}  // namespace

NotificationService::NotificationService(std::shared_ptr<LocalNotifications> client)
    : m_client(std::move(client)) {}

// Returns whatever setInstance() installed; only an empty slot creates the real service.
NotificationService& NotificationService::instance() {
    auto& service = current();
    if (!service) {
        // Lives until the process ends and is never destroyed, so no D-Bus object is torn
        // down after the application object is gone.
        auto* real = new NotificationService(std::make_shared<DbusLocalNotifications>());
        // With the no-op deleter the object is never freed, even after setInstance() replaces it.
        service = std::shared_ptr<NotificationService>(real, [](NotificationService*) {});
    }
    return *service;
}

// Passing null makes the next instance() create the real service again.
void NotificationService::setInstance(std::shared_ptr<NotificationService> service) {
    current() = std::move(service);
}

int NotificationService::notificationIdFor(const QString& downloadId) {
    bool ok = false;
    // An empty or non-numeric id gives 0. Negative values wrap to non-negative ones: "-5" gives
    // 2147483642, and "2147483647" gives 0.
    const qint64 value = downloadId.trimmed().toLongLong(&ok);
    if (!ok) {
        return 0;
    }
    return static_cast<int>(((value % kNotificationIdModulus) + kNotificationIdModulus) %
                            kNotificationIdModulus);
}

QCoro::Task<> NotificationService::initialize() {
    // The lock is held across the client's initialize, so a second caller waits and then finds
    // m_initialized set.
    co_await m_initializing.lock();
    if (m_initialized) {
        m_initializing.unlock();
        co_return;
    }
    // The failure is held so the mutex is unlocked on both paths before it propagates;
    // m_initialized stays false, so the next call tries again.
    std::exception_ptr failure;
    try {
        const NotificationInitSettings settings;
        LocalNotifications::TapHandler onTap = &NotificationService::onNotificationTapped;
        co_await m_client->initialize(settings, std::move(onTap));
        m_initialized = true;
        Logger::out(QStringLiteral("🔔 Notification service initialized"));
    } catch (...) {
        failure = std::current_exception();
    }
    m_initializing.unlock();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Each notification is a named local: g++ 12 destroys a braced aggregate that is passed to a
// coroutine inside a co_await expression twice.
QCoro::Task<> NotificationService::showDownloadProgress(int id, int percent, QString title) {
    LocalNotification notification{
        id, std::move(title), QStringLiteral("Downloading... ") + QString::number(percent) + QLatin1Char('%'),
        QString(), kSilent};
    // Progress uses the silent presentation; completion and failure alert.
    co_await showGuarded(std::move(notification), "showDownloadProgress");
}

QCoro::Task<> NotificationService::showDownloadComplete(QString path, int id, QString title) {
    LocalNotification notification{id, QStringLiteral("✅ ") + title,
                                   QStringLiteral("Download complete. Tap to open."), std::move(path),
                                   kAlerting};
    co_await showGuarded(std::move(notification), "showDownloadComplete");
}

QCoro::Task<> NotificationService::showDownloadFailed(QString message, int id, QString title) {
    LocalNotification notification{id, QStringLiteral("❌ ") + title,
                                   QStringLiteral("Download failed: ") + message, QString(), kAlerting};
    co_await showGuarded(std::move(notification), "showDownloadFailed");
}

// Takes the notification by value, so it lives in the coroutine frame across both awaits.
QCoro::Task<> NotificationService::showGuarded(LocalNotification notification, const char* operation) {
    try {
        co_await initialize();
        co_await m_client->show(std::move(notification));
        // A successful show clears the flag, so a later loss of the server is logged again.
        m_serverMissing = false;
    } catch (const NotificationServerMissing& missing) {
        // Every show tries again (cheap while nobody owns the name), so a server that appears
        // later is used; until then one line says why nothing shows.
        m_initialized = false;
        if (!m_serverMissing) {
            m_serverMissing = true;
            Logger::debug(QStringLiteral("⚠️ [NotificationService] No notification server, notifications "
                                         "are off until one appears: ") +
                          missing.message());
        }
    } catch (...) {
        // Any other failure is logged every time and leaves m_initialized as it was.
        Logger::error(QStringLiteral("❌ [NotificationService] ") + QLatin1String(operation) +
                      QStringLiteral(" error: ") + describeCurrentException());
    }
}

void NotificationService::onNotificationTapped(const QString& payload) {
    Logger::out(QStringLiteral("🔔 Notification tapped: ") + payload);
}
