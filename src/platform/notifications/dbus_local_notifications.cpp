/*
 * Shows desktop notifications over D-Bus and routes their activation back to a tap handler.
 * initialize() probes the server with GetCapabilities, records whether it renders body markup, and
 * subscribes to ActionInvoked and NotificationClosed only once. show() serialises the calls for
 * each caller id with an AsyncLock. notify() then sends Notify, passing the server id last
 * returned for that caller id as replaces_id. Two tables tie this together: m_serverIds maps
 * caller ids to server ids, and m_payloads maps server ids to the payload handed to the tap
 * handler.
 */
#include "platform/notifications/dbus_local_notifications.h"

#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QDBusError>
#include <QDBusPendingCall>
#include <QVariantMap>
#include <exception>

#include "platform/core/app_exception.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

// A stuck notification server must not hold a download up for long.
constexpr int kCallTimeoutMs = 5000;

// The bus's answers when nobody provides the service (and none can be started for it).
bool isServerMissing(const QString& errorName) {
    // Any error name under the Spawn. prefix counts as a missing server, alongside the three exact
    // names.
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
           errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

// Urgency levels of the notification spec, sent in the hints as a byte.
constexpr uchar kUrgencyLow = 0;
constexpr uchar kUrgencyNormal = 1;
}  // namespace

DbusLocalNotifications::DbusLocalNotifications(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)) {}

// Escapes only &, < and >; for example "a<b & c" becomes "a&lt;b &amp; c". Quotes pass through
// unchanged.
QString DbusLocalNotifications::escapeMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&')) {
            escaped += QStringLiteral("&amp;");
        } else if (c == QLatin1Char('<')) {
            escaped += QStringLiteral("&lt;");
        } else if (c == QLatin1Char('>')) {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QCoro::Task<QDBusMessage> DbusLocalNotifications::call(QString method, QVariantList arguments) {
    // Checked first, so a missing session bus is reported as NotificationServerMissing instead of
    // as a failed call.
    if (!m_connection.isConnected()) {
        throw NotificationServerMissing(QStringLiteral("No D-Bus session bus: ") +
                                        m_connection.lastError().message());
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    // With a timeout, a server that never answers yields an error reply after kCallTimeoutMs.
    const QDBusPendingCall pending = m_connection.asyncCall(message, kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    // Any non-reply message is an error. A missing server throws NotificationServerMissing and
    // every other error throws plain AppException, so callers can tell an absent server from a
    // refusal.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (isServerMissing(reply.errorName())) {
            throw NotificationServerMissing(method + QStringLiteral(": ") + reply.errorName() +
                                            QStringLiteral(": ") + reply.errorMessage());
        }
        throw AppException(method + QStringLiteral(" failed: ") + reply.errorName() + QStringLiteral(": ") +
                           reply.errorMessage());
    }
    co_return reply;
}

QCoro::Task<> DbusLocalNotifications::initialize(NotificationInitSettings settings, TapHandler onTap) {
    // The freedesktop service has no permission step: asking for its capabilities is what
    // tells us a server is there at all.
    const QString method = QStringLiteral("GetCapabilities");
    const QDBusMessage reply = co_await call(method, QVariantList());
    // The capability list is the first reply argument; if that argument is absent the list is
    // empty and markup stays off.
    const QStringList capabilities = reply.arguments().value(0).toStringList();
    m_bodyMarkup = capabilities.contains(QStringLiteral("body-markup"));
    // The handler is replaced on every call, even when the signals were connected by an earlier
    // call.
    m_onTap = std::move(onTap);
    // Subscribing only once keeps a repeated initialize() from delivering each signal twice.
    if (!m_signalsConnected) {
        const bool actions =
            m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                 SLOT(onActionInvoked(uint, QString)));
        const bool closed =
            m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                 SLOT(onNotificationClosed(uint, uint)));
        if (!actions || !closed) {
            throw AppException(QStringLiteral("Cannot listen to the notification server: ") +
                               m_connection.lastError().message());
        }
        m_signalsConnected = true;
    }
}

QCoro::Task<> DbusLocalNotifications::show(LocalNotification notification) {
    // operator[] creates the entry on first use; no code removes entries, so every id ever shown
    // keeps its lock.
    std::unique_ptr<AsyncLock>& slot = m_order[notification.id];
    if (!slot) {
        slot = std::make_unique<AsyncLock>();
    }
    // The raw pointer stays valid across the await, because std::map nodes never move and the
    // unique_ptr owns the lock.
    AsyncLock* const order = slot.get();
    co_await order->lock();
    // The exception is captured rather than propagated, so unlock() runs on every path; it is
    // rethrown afterwards.
    std::exception_ptr failure;
    try {
        co_await notify(std::move(notification));
    } catch (...) {
        failure = std::current_exception();
    }
    order->unlock();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> DbusLocalNotifications::notify(LocalNotification notification) {
    // The value is 0 when this id has no notification yet, which asks the server for a new one;
    // otherwise the earlier notification is replaced.
    const uint replacesId = m_serverIds.value(notification.id, 0);
    QVariantMap hints;
    // A non-alert notification gets low urgency and is marked transient.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue<uchar>(notification.presentation.alert ? kUrgencyNormal : kUrgencyLow));
    if (!notification.presentation.alert) {
        hints.insert(QStringLiteral("transient"), true);
    }
    if (!notification.presentation.sound) {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    QStringList actions;
    // The default action is offered only when there is a payload to hand to the tap handler;
    // "Open" is its label.
    if (!notification.payload.isEmpty()) {
        actions << kDefaultAction << QStringLiteral("Open");
    }
    const QString body = m_bodyMarkup ? escapeMarkup(notification.body) : notification.body;
    QVariantList arguments;
    // The Notify argument order is app name, replaces_id, an empty icon, summary, body, actions,
    // hints, and an expire timeout of -1, which leaves the timeout to the server.
    arguments << QCoreApplication::applicationName() << QVariant::fromValue<uint>(replacesId) << QString()
              << notification.title << body << actions << hints << QVariant::fromValue<int>(-1);
    const QString method = QStringLiteral("Notify");
    const QDBusMessage reply = co_await call(method, std::move(arguments));
    const uint serverId = reply.arguments().value(0).toUInt();
    // When the server gives a new id instead of reusing the old one, the old id's payload is
    // dropped, so activating the old id no longer reaches the handler.
    if (replacesId != 0 && replacesId != serverId) {
        m_payloads.remove(replacesId);
    }
    m_serverIds.insert(notification.id, serverId);
    // An empty payload clears anything stored under this server id, so activating it does nothing.
    if (notification.payload.isEmpty()) {
        m_payloads.remove(serverId);
    } else {
        m_payloads.insert(serverId, notification.payload);
    }
}

void DbusLocalNotifications::onActionInvoked(uint serverId, const QString& actionKey) {
    // Servers may broadcast the signal: only our own notifications with a payload count.
    const auto payload = m_payloads.constFind(serverId);
    // Only the default action of a notification with a stored payload counts; other action keys
    // and unknown server ids are ignored.
    if (actionKey != kDefaultAction || payload == m_payloads.constEnd() || !m_onTap) {
        return;
    }
    // Copied out of the hash, so the handler gets a value that later changes to m_payloads cannot
    // affect.
    const QString tapped = *payload;
    m_onTap(tapped);
}

void DbusLocalNotifications::onNotificationClosed(uint serverId, uint reason) {
    // The payload is dropped whatever the reason. The caller id keeps its server id in
    // m_serverIds, and the next show() still sends it as replaces_id.
    m_payloads.remove(serverId);
}
