#pragma once

#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <memory>

#include "platform/cloud/crash_reporting_client.h"
#include "platform/network/http_headers.h"

class HttpTransport;

// Crash reports as one JSON file each ({"id", "time", "kind", "fatal", "error", "stack",
// "context", "version"}) in crash_reports/ of the project's data folder, newest
// `maxReports` kept. They are written by the record calls and, for a C++ exception nobody
// caught, by a terminate handler that runs before the process aborts. With a collector URL
// every report is sent (POST, the report as the body) and removed once accepted; reports of a
// run that crashed go out at the next start. While collection is off nothing is written or
// sent. The on/off choice is remembered (crash_reporting.json); it starts on.
class CloudCrashReporting : public QObject, public CrashReportingClient {
    Q_OBJECT
public:
    CloudCrashReporting(const QString& dataDir, QUrl collectorUrl, HttpHeaders headers,
                        std::shared_ptr<HttpTransport> http = {}, int maxReports = 20);
    ~CloudCrashReporting() override;

    // The default app's client; throws "[core/no-app]" without one.
    static std::shared_ptr<CloudCrashReporting> instance();

    QCoro::Task<> setCrashlyticsCollectionEnabled(bool enabled) override;
    bool isCrashlyticsCollectionEnabled() const override { return m_enabled; }
    QCoro::Task<> recordError(QString error, QString stackTrace, bool fatal) override;
    QCoro::Task<> recordUiError(QString exception, QString stackTrace, QString context, bool fatal) override;

    // Sends every stored report now (nothing without a collector URL or while collection is
    // off). Stops at the first report the collector refuses.
    QCoro::Task<> sendUnsentReports();

    QString reportsDir() const { return m_reportsDir; }
    QStringList reportFiles() const;

private:
    void write(const QString& kind, const QString& error, const QString& stack, const QString& context,
               bool fatal);
    void prune();
    void publishTerminateTarget();

    QString m_reportsDir;
    QString m_settingsFile;
    QUrl m_collectorUrl;
    HttpHeaders m_headers;
    std::shared_ptr<HttpTransport> m_http;
    int m_maxReports;
    bool m_enabled = true;
    bool m_sending = false;
};

// Builds one report; used by the client and its terminate handler.
QJsonObject crashReportJson(const QString& kind, const QString& error, const QString& stack,
                            const QString& context, bool fatal);
