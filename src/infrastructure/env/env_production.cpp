/*
 * Reads each production value on its first call and keeps it in a function-local static, so later
 * changes to the run-time settings are not seen.
 */
#include "infrastructure/env/env_production.h"

#include "platform/settings/runtime_settings.h"

QString EnvProduction::baseUrl() {
    static const QString value = [] {
        const QString overridden = RuntimeSettings::value(QStringLiteral("api_base_url")).trimmed();
        // An empty or all-space override falls back to the build value.
        return overridden.isEmpty() ? QStringLiteral(KLIPVANE_API_BASE_URL) : overridden;
    }();
    return value;
}

QString EnvProduction::appName() {
    static const QString value = QStringLiteral(KLIPVANE_APP_NAME);
    return value;
}

QString EnvProduction::requestSignatureSecret() {
    static const QString value = RuntimeSettings::value(QStringLiteral("request_signature_secret"));
    return value;
}
