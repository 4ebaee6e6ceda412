#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusVariant>
#include <memory>

#include "platform/appearance/system_appearance.h"

// Follows the desktop portal's "org.freedesktop.appearance" / "color-scheme" setting over
// D-Bus: read once, asynchronously, then kept up to date from the SettingChanged signal.
// Without a portal the preference stays NoPreference.
//
// A portal may answer seconds after the window is up. rememberLastSeen() bridges that wait:
// until the first answer the preference is the one the application saw last time, and every
// answer is kept for the next start.
class PortalAppearance : public SystemAppearance {
    Q_OBJECT
public:
    explicit PortalAppearance(QDBusConnection bus, QObject* parent = nullptr);
    // The application's own: on `bus` (the session bus), remembering, started.
    static std::shared_ptr<PortalAppearance> forDesktop(QDBusConnection bus);

    ColorSchemePreference preference() const override { return m_preference; }
    // Whether the portal has told (or refused to tell) the desktop's scheme yet.
    bool hasAnswered() const { return m_answered; }
    // Call before start(): starts from the scheme kept under the preference
    // "desktop_color_scheme" ("dark", "light" or "none") and keeps each answer there. Does
    // nothing without a bus (no portal can answer there). A store that cannot be read or
    // written is logged and left aside.
    void rememberLastSeen();
    // Subscribes and starts the first read; returns at once.
    void start();
    // The first read (start() runs it without waiting).
    QCoro::Task<> refresh();

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void update(ColorSchemePreference preference);
    void keep(ColorSchemePreference preference);

    QDBusConnection m_bus;
    ColorSchemePreference m_preference = ColorSchemePreference::NoPreference;
    bool m_remember = false;
    bool m_answered = false;
};
