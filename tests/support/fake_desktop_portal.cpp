/*
 * Serves the portal Settings interface on a given D-Bus connection. start registers this object
 * and the portal's service name. ReadOne and Read answer only the appearance color-scheme key,
 * with Read wrapping the value in a second variant. In slow mode each read waits on a delayed
 * reply until answerHeld, and change updates the scheme and broadcasts SettingChanged.
 */
#include "support/fake_desktop_portal.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
}  // namespace

FakeDesktopPortal::FakeDesktopPortal(QDBusConnection connection, bool legacy, bool slow)
    : m_connection(std::move(connection)), m_legacy(legacy), m_slow(slow) {}

FakeDesktopPortal::~FakeDesktopPortal() {
    // Releasing the name and path lets another fake be started on the same connection.
    m_connection.unregisterService(kService);
    m_connection.unregisterObject(kPath);
}

bool FakeDesktopPortal::start() {
    // If the object cannot be registered, the service name is not claimed at all.
    return m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
           m_connection.registerService(kService);
}

void FakeDesktopPortal::change(uint scheme) {
    m_scheme = scheme;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    signal << kGroup << kKey << QVariant::fromValue(QDBusVariant(m_scheme));
    m_connection.send(signal);
}

void FakeDesktopPortal::answerHeld() {
    // Taking the list out leaves m_held empty, so heldReads() is 0 afterwards and a read that
    // arrives later waits for the next call.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& read : held) {
        // Held reads get m_scheme as it is now, not as it was when they arrived; a held legacy
        // Read gets the value wrapped twice, as Read itself returns it.
        const QVariant value =
            read.legacy ? QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme))))
                        : QVariant::fromValue(QDBusVariant(m_scheme));
        m_connection.send(read.message.createReply(value));
    }
}

bool FakeDesktopPortal::hold(const QDBusMessage& message, bool legacy) {
    if (!m_slow) {
        return false;
    }
    // A delayed reply stops the slot's return value from being sent, so the caller waits until
    // answerHeld replies to the stored message.
    message.setDelayedReply(true);
    m_held.append({message, legacy});
    return true;
}

QDBusVariant FakeDesktopPortal::ReadOne(const QString& group, const QString& key,
                                        const QDBusMessage& message) {
    if (m_legacy) {
        // Legacy mode is tested before slow mode, so this UnknownMethod error is sent at once and
        // clients must fall back to Read.
        message.setDelayedReply(true);
        m_connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                   QStringLiteral("no ReadOne")));
        return {};
    }
    if (hold(message, false)) {
        return {};
    }
    return lookup(group, key, message);
}

QDBusVariant FakeDesktopPortal::Read(const QString& group, const QString& key, const QDBusMessage& message) {
    if (hold(message, true)) {
        return {};
    }
    const QDBusVariant inner = lookup(group, key, message);
    // If lookup sent an error, the delayed-reply flag it set keeps this wrapped empty value from
    // being sent too.
    return QDBusVariant(QVariant::fromValue(inner));
}

QDBusVariant FakeDesktopPortal::lookup(const QString& group, const QString& key,
                                       const QDBusMessage& message) {
    // Any group or key other than appearance color-scheme gets NotFound; the delayed-reply flag
    // stops the empty return value from going out as well.
    if (group != kGroup || key != kKey) {
        message.setDelayedReply(true);
        m_connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                   QStringLiteral("no such key")));
        return {};
    }
    return QDBusVariant(m_scheme);
}
