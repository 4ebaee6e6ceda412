#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusVariant>

#include "platform/appearance/system_appearance.h"

// Follows the desktop portal's "org.freedesktop.appearance" / "color-scheme" setting over
// D-Bus: read once, asynchronously, then kept up to date from the SettingChanged signal.
// Without a portal the preference stays NoPreference.
class PortalAppearance : public SystemAppearance {
    Q_OBJECT
public:
    explicit PortalAppearance(QDBusConnection bus, QObject* parent = nullptr);

    ColorSchemePreference preference() const override { return m_preference; }
    // Subscribes and starts the first read; returns at once.
    void start();
    // The first read (start() runs it without waiting).
    QCoro::Task<> refresh();

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void update(ColorSchemePreference preference);

    QDBusConnection m_bus;
    ColorSchemePreference m_preference = ColorSchemePreference::NoPreference;
};
