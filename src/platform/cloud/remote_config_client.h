#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>

// Where a value came from: no default and nothing fetched, the in-app default, or the
// fetched and activated document.
enum class RemoteConfigValueSource { valueStatic, valueDefault, valueRemote };
QString remoteConfigValueSourceName(RemoteConfigValueSource source);

enum class RemoteConfigFetchStatus { noFetchYet, success, failure, throttle };
QString remoteConfigFetchStatusName(RemoteConfigFetchStatus status);

struct RemoteConfigSettings {
    std::chrono::milliseconds fetchTimeout = std::chrono::seconds(60);
    std::chrono::milliseconds minimumFetchInterval = std::chrono::hours(12);
};

// One value, kept as text like the document's own scalars.
class RemoteConfigValue {
public:
    RemoteConfigValue() = default;
    RemoteConfigValue(QString text, RemoteConfigValueSource source)
        : m_text(std::move(text)), m_source(source) {}

    QString asString() const { return m_text; }
    // "true", "1", "yes", "y" and "on" (any case) are true; everything else is false.
    bool asBool() const;
    RemoteConfigValueSource source() const { return m_source; }

private:
    QString m_text;
    RemoteConfigValueSource m_source = RemoteConfigValueSource::valueStatic;
};

// A live update: the keys whose fetched value differs from the one fetched before.
struct RemoteConfigUpdate {
    QSet<QString> updatedKeys;
};

class RemoteConfigUpdateSubscription {
public:
    virtual ~RemoteConfigUpdateSubscription() = default;
    virtual QCoro::Task<> cancel() = 0;
};

// The remote-configuration client the services use; tests hand in a fake.
class RemoteConfigClient {
public:
    using UpdateListener = std::function<void(const RemoteConfigUpdate&)>;

    virtual ~RemoteConfigClient() = default;

    virtual QCoro::Task<> setConfigSettings(RemoteConfigSettings settings) = 0;
    virtual QCoro::Task<> setDefaults(QHash<QString, QVariant> defaults) = 0;
    // Loads the stored fetched and active values once.
    virtual QCoro::Task<> ensureInitialized() = 0;
    // Fetches the document unless the last successful fetch is younger than the minimum
    // interval. Throws CloudException on failure, time-out or throttling.
    virtual QCoro::Task<> fetch() = 0;
    // Makes the fetched values active; true when there were fetched values to activate.
    virtual QCoro::Task<bool> activate() = 0;
    QCoro::Task<bool> fetchAndActivate();

    virtual RemoteConfigValue getValue(const QString& key) const = 0;
    bool getBool(const QString& key) const { return getValue(key).asBool(); }
    virtual RemoteConfigFetchStatus lastFetchStatus() const = 0;
    // The time of the last successful fetch; the epoch before the first one.
    virtual QDateTime lastFetchTime() const = 0;

    // Listens to live updates, delivered queued on `context`'s thread until cancelled or
    // until `context` is gone.
    virtual std::shared_ptr<RemoteConfigUpdateSubscription> onConfigUpdated(QObject* context,
                                                                            UpdateListener listener) = 0;
};
