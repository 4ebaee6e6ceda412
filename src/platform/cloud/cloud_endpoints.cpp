/*
 * Turns run-time setting strings into the cloud service endpoints. A URL is kept only when it
 * parses strictly, has a host and uses http or https; otherwise it becomes empty, which the
 * services treat as local-only. The poll period is read in seconds and used only when it is a
 * finite, non-negative number.
 */
#include "platform/cloud/cloud_endpoints.h"

#include <cmath>

#include "platform/settings/runtime_settings.h"

QUrl cloudEndpointUrl(const QString& text) {
    // Surrounding whitespace is trimmed. StrictMode rejects malformed input that tolerant parsing
    // would repair.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Compared in lowercase, so the case of the scheme never matters.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return {};
    }
    return url;
}

CloudEndpoints CloudEndpoints::fromRuntimeSettings() {
    CloudEndpoints endpoints;
    endpoints.remoteConfigUrl =
        cloudEndpointUrl(RuntimeSettings::value(QStringLiteral("cloud_remote_config_url")));
    endpoints.analyticsUrl = cloudEndpointUrl(RuntimeSettings::value(QStringLiteral("cloud_analytics_url")));
    endpoints.crashReportsUrl =
        cloudEndpointUrl(RuntimeSettings::value(QStringLiteral("cloud_crash_reports_url")));
    const QString poll = RuntimeSettings::value(QStringLiteral("cloud_remote_config_poll_seconds")).trimmed();
    bool ok = false;
    const double seconds = poll.toDouble(&ok);
    // Text that is not a number, infinite, NaN or negative keeps the 60-second default. For
    // example, "2.5" gives 2500 ms and "100000" is capped at 86400 seconds, one day.
    if (ok && std::isfinite(seconds) && seconds >= 0) {
        endpoints.realtimePollInterval =
            std::chrono::milliseconds(std::llround(std::min(seconds, 86400.0) * 1000));
    }
    return endpoints;
}
