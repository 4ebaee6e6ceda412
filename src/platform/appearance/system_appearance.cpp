/*
 * Holds the process-wide SystemAppearance in a function-local shared pointer. instance() fills it
 * on first use with a portal on the session bus unless setInstance installed another;
 * FixedAppearance emits changed only on a real change.
 */
#include "platform/appearance/system_appearance.h"

#include <QDBusConnection>

#include "platform/appearance/portal_appearance.h"

namespace {
std::shared_ptr<SystemAppearance>& current() {
    static std::shared_ptr<SystemAppearance> appearance;
    return appearance;
}
}  // namespace

SystemAppearance& SystemAppearance::instance() {
    auto& appearance = current();
    if (!appearance) {
        appearance = PortalAppearance::forDesktop(QDBusConnection::sessionBus());
    }
    return *appearance;
}

void SystemAppearance::setInstance(std::shared_ptr<SystemAppearance> appearance) {
    // Installing null makes the next instance() call build the portal again.
    current() = std::move(appearance);
}

void FixedAppearance::setPreference(ColorSchemePreference preference) {
    if (preference == m_preference) {
        return;
    }
    m_preference = preference;
    Q_EMIT changed();
}
