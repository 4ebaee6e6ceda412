#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "platform/cloud/cloud_endpoints.h"
#include "platform/cloud/remote_config_client.h"
#include "platform/cloud/remote_config_store.h"
#include "platform/core/event_stream.h"
#include "platform/network/http_headers.h"

class HttpTransport;

// Remote configuration over HTTP(S): the flags are one JSON object (key -> scalar) at the
// configured URL. Fetched and active values and the fetch metadata are stored in the
// project's data folder, so a restart inside the minimum fetch interval reads them without a
// request. A server answering 429 or 503 throttles the client: fetches fail at once until its
// Retry-After time (or a doubling back-off) has passed. Live updates poll the document while
// someone listens and report the keys that changed.
class CloudRemoteConfig : public QObject, public RemoteConfigClient {
    Q_OBJECT
public:
    CloudRemoteConfig(const QString& dataDir, CloudEndpoints endpoints, HttpHeaders headers,
                      std::shared_ptr<HttpTransport> http = {});
    ~CloudRemoteConfig() override;

    // The default app's client; throws "[core/no-app]" without one.
    static std::shared_ptr<CloudRemoteConfig> instance();

    QCoro::Task<> setConfigSettings(RemoteConfigSettings settings) override;
    QCoro::Task<> setDefaults(QHash<QString, QVariant> defaults) override;
    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> fetch() override;
    QCoro::Task<bool> activate() override;
    RemoteConfigValue getValue(const QString& key) const override;
    RemoteConfigFetchStatus lastFetchStatus() const override;
    QDateTime lastFetchTime() const override;
    std::shared_ptr<RemoteConfigUpdateSubscription> onConfigUpdated(QObject* context,
                                                                    UpdateListener listener) override;

    const RemoteConfigSettings& settings() const { return m_settings; }
    // One live-update poll; the poll timer calls it.
    QCoro::Task<> checkForUpdates();

private:
    class Subscription;
    // The document, or a CloudException.
    QCoro::Task<QHash<QString, QString>> download();
    void throttle(const QByteArray& retryAfter);
    void store();
    void updateListenerCount();

    RemoteConfigStore m_store;
    CloudEndpoints m_endpoints;
    HttpHeaders m_headers;
    std::shared_ptr<HttpTransport> m_http;
    RemoteConfigSettings m_settings;
    QHash<QString, QString> m_defaults;
    RemoteConfigState m_state;
    bool m_loaded = false;
    EventStream<RemoteConfigUpdate> m_updates;
    int m_listeners = 0;
    QTimer m_pollTimer;
    bool m_polling = false;
    bool m_pollFailing = false;
};
