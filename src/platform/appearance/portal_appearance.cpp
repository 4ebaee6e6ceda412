/*
 * Reads the desktop's colour scheme from the desktop portal over D-Bus and tracks it. forDesktop
 * loads the last scheme seen from PreferenceStore, then start subscribes to SettingChanged and
 * launches refresh, which tries ReadOne and falls back to the older Read. Replies and later
 * signals go through decode into update. update marks the portal as answered, stores the value for
 * the next start when remembering, and emits changed only when the preference differs.
 */
#include "platform/appearance/portal_appearance.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>

#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "platform/preferences/preference_store.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// The PreferenceStore key under which the last scheme is kept as "dark", "light" or "none".
const QString kLastSeenKey = QStringLiteral("desktop_color_scheme");

// NoPreference, and any value outside the switch, falls through to "none".
QString schemeName(ColorSchemePreference preference) {
    switch (preference) {
        case ColorSchemePreference::Dark:
            return QStringLiteral("dark");
        case ColorSchemePreference::Light:
            return QStringLiteral("light");
        case ColorSchemePreference::NoPreference:
            break;
    }
    return QStringLiteral("none");
}

// An empty optional (nothing kept yet) or any other text, "none" included, compares unequal to
// both names and gives NoPreference.
ColorSchemePreference schemeNamed(const std::optional<QString>& name) {
    if (name == QStringLiteral("dark")) {
        return ColorSchemePreference::Dark;
    }
    if (name == QStringLiteral("light")) {
        return ColorSchemePreference::Light;
    }
    return ColorSchemePreference::NoPreference;
}

// The portal wraps the value in one variant (ReadOne) or two (the older Read).
ColorSchemePreference decode(QVariant value) {
    // Peels nested QDBusVariant layers until a plain value remains. The userType check stops the
    // loop at the first value that is not itself a QDBusVariant; for example, variant(variant(1))
    // unwraps to 1.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok) {
        return ColorSchemePreference::NoPreference;
    }
    // The portal's numbers are 1 for dark and 2 for light. Any other number, or a value that is
    // not an unsigned integer, gives NoPreference.
    switch (scheme) {
        case 1:
            return ColorSchemePreference::Dark;
        case 2:
            return ColorSchemePreference::Light;
        default:
            return ColorSchemePreference::NoPreference;
    }
}
}  // namespace

PortalAppearance::PortalAppearance(QDBusConnection bus, QObject* parent) : m_bus(std::move(bus)) {
    setParent(parent);
}

std::shared_ptr<PortalAppearance> PortalAppearance::forDesktop(QDBusConnection bus) {
    auto portal = std::make_shared<PortalAppearance>(std::move(bus));
    // The window is often up before the portal answers: it starts in the scheme seen last.
    portal->rememberLastSeen();
    // Runs after rememberLastSeen so m_remember is already set when the first answer reaches keep,
    // and the remembered value is in place before any reply can replace it.
    portal->start();
    return portal;
}

void PortalAppearance::rememberLastSeen() {
    // Without a connected bus, start does nothing either, so no answer would ever be kept;
    // remembering is not switched on.
    if (!m_bus.isConnected()) {
        return;
    }
    // Set before the read, so answers are still stored even when reading the kept value throws.
    m_remember = true;
    try {
        m_preference = schemeNamed(PreferenceStore::instance().getString(kLastSeenKey));
    } catch (...) {
        Logger::error(QStringLiteral("⚠️ [Appearance] Could not read the last colour scheme: ") +
                          describeCurrentException(),
                      QString());
    }
}

void PortalAppearance::start() {
    if (!m_bus.isConnected()) {
        return;
    }
    // The slot's argument types must be known before the bus can match the signal to it.
    qRegisterMetaType<QDBusVariant>();
    // A failed subscription is only logged; the one-off read below still runs, so the scheme is
    // known at start but later changes are missed.
    if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant)))) {
        Logger::error(QStringLiteral("⚠️ [Appearance] Could not follow the desktop's colour scheme"),
                      QString());
    }
    spawn(refresh(), QStringLiteral("Appearance"));
}

QCoro::Task<> PortalAppearance::refresh() {
    if (!m_bus.isConnected()) {
        co_return;
    }
    // The object may be destroyed while a call is pending. The QPointer then turns null, and each
    // resume checks it before touching any member.
    QPointer<PortalAppearance> self(this);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReadOne"));
    call << kGroup << kKey;
    // Each call waits at most 5000 ms.
    QDBusMessage reply = co_await m_bus.asyncCall(call, 5000);
    if (!self) {
        co_return;
    }
    // Any error reply to ReadOne, such as from a portal without that method, leads to the older
    // Read with the same arguments.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        QDBusMessage legacy =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        legacy << kGroup << kKey;
        reply = co_await m_bus.asyncCall(legacy, 5000);
        if (!self) {
            co_return;
        }
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // Refused (no portal, no such setting): the desktop states no preference. Silent
            // (a timeout): nothing is known, and the scheme in use stays.
            const QDBusError error(reply);
            if (error.type() != QDBusError::NoReply && error.type() != QDBusError::Timeout &&
                error.type() != QDBusError::TimedOut) {
                update(ColorSchemePreference::NoPreference);
            }
            co_return;
        }
    }
    // An empty argument list leaves both the preference and m_answered unchanged.
    if (!reply.arguments().isEmpty()) {
        update(decode(reply.arguments().constFirst()));
    }
}

void PortalAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal reports every portal setting; only the colour-scheme key is used here.
    if (group == kGroup && key == kKey) {
        update(decode(value.variant()));
    }
}

void PortalAppearance::update(ColorSchemePreference preference) {
    // keep runs before the comparison and m_answered is set even for an unchanged value, so an
    // answer that matches the remembered scheme still counts as an answer and is still stored.
    m_answered = true;
    keep(preference);
    if (preference == m_preference) {
        return;
    }
    m_preference = preference;
    Q_EMIT changed();
}

void PortalAppearance::keep(ColorSchemePreference preference) {
    if (!m_remember) {
        return;
    }
    try {
        PreferenceStore& store = PreferenceStore::instance();
        const QString name = schemeName(preference);
        // Compared first, so an unchanged scheme causes no write to the store.
        if (store.getString(kLastSeenKey) != name) {
            store.setValue(kLastSeenKey, name);
        }
    } catch (...) {
        Logger::error(QStringLiteral("⚠️ [Appearance] Could not keep the colour scheme: ") +
                          describeCurrentException(),
                      QString());
    }
}
