#pragma once

#include <QUrl>
#include <chrono>

// Where the cloud services talk to, from the run-time settings (see README):
//   cloud_remote_config_url           the JSON document of remote flags (GET)
//   cloud_remote_config_poll_seconds  live-update poll period; 0 turns live updates off
//   cloud_analytics_url               collector of analytics event batches (POST)
//   cloud_crash_reports_url           collector of crash reports (POST)
// An empty URL means the service keeps its data locally only (remote configuration then
// cannot fetch). Only http and https URLs are used.
struct CloudEndpoints {
    QUrl remoteConfigUrl;
    std::chrono::milliseconds realtimePollInterval = std::chrono::seconds(60);
    QUrl analyticsUrl;
    QUrl crashReportsUrl;

    static CloudEndpoints fromRuntimeSettings();
};

// An http or https URL with a host, else an empty URL.
QUrl cloudEndpointUrl(const QString& text);
