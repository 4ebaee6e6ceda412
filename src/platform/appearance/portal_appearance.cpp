#include "platform/appearance/portal_appearance.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>

#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one variant (ReadOne) or two (the older Read).
ColorSchemePreference decode(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok) {
        return ColorSchemePreference::NoPreference;
    }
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

void PortalAppearance::start() {
    if (!m_bus.isConnected()) {
        return;
    }
    // The slot's argument types must be known before the bus can match the signal to it.
    qRegisterMetaType<QDBusVariant>();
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
    QPointer<PortalAppearance> self(this);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReadOne"));
    call << kGroup << kKey;
    QDBusMessage reply = co_await m_bus.asyncCall(call, 5000);
    if (!self) {
        co_return;
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        QDBusMessage legacy =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        legacy << kGroup << kKey;
        reply = co_await m_bus.asyncCall(legacy, 5000);
        if (!self || reply.type() != QDBusMessage::ReplyMessage) {
            co_return;
        }
    }
    if (!reply.arguments().isEmpty()) {
        update(decode(reply.arguments().constFirst()));
    }
}

void PortalAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == kGroup && key == kKey) {
        update(decode(value.variant()));
    }
}

void PortalAppearance::update(ColorSchemePreference preference) {
    if (preference == m_preference) {
        return;
    }
    m_preference = preference;
    Q_EMIT changed();
}
