#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "platform/cloud/analytics_client.h"
#include "platform/network/http_headers.h"

class HttpTransport;

struct CloudAnalyticsLimits {
    qint64 maxFileBytes = 256 * 1024;
    int batchSize = 100;
    std::chrono::milliseconds uploadDelay = std::chrono::seconds(30);
};

// Analytics events as JSON lines ({"name", "params", "time"}) in analytics/events.jsonl of the
// project's data folder. The file is bounded: once it would pass its size limit it becomes
// events.1.jsonl (replacing the older one) and a new file starts, so at most two files' worth
// stays on disk. With a collector URL the lines are sent in batches, oldest first, as
// {"appVersion", "events": [...]}; sent lines leave the files.
class CloudAnalytics : public QObject, public AnalyticsClient {
    Q_OBJECT
public:
    using Limits = CloudAnalyticsLimits;

    CloudAnalytics(const QString& dataDir, QUrl collectorUrl, HttpHeaders headers,
                   std::shared_ptr<HttpTransport> http = {}, Limits limits = {});
    ~CloudAnalytics() override;

    // The default app's client; throws "[core/no-app]" without one.
    static std::shared_ptr<CloudAnalytics> instance();

    // Event and parameter names: a letter, then letters, digits or "_", at most 40
    // characters, not starting with "firebase_", "google_" or "ga_"; at most 25 parameters;
    // values are text (cut to 100 characters), numbers or booleans.
    QCoro::Task<> logEvent(QString name, QVariantMap parameters) override;

    // Sends every stored line now (nothing without a collector URL). Stops at the first
    // batch the collector refuses; those lines stay for the next try.
    QCoro::Task<> flush();

    QString currentFile() const;
    QString rotatedFile() const;

private:
    void append(const QByteArray& line);
    void scheduleUpload();

    QString m_dir;
    QUrl m_collectorUrl;
    HttpHeaders m_headers;
    std::shared_ptr<HttpTransport> m_http;
    Limits m_limits;
    QTimer m_uploadTimer;
    bool m_uploading = false;
    int m_rotations = 0;
};
