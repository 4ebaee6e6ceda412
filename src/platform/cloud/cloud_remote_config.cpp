/*
 * Keeps remote configuration in three layers: defaults set in code, a fetched document waiting for
 * activation, and the active document that getValue reads; each change to the state is saved
 * through m_store. fetch downloads unless throttled or still fresh, and activate promotes the
 * pending document. checkForUpdates runs on a poll timer that is active only while update
 * listeners exist; it downloads and raises an event naming the changed keys. download bounds the
 * whole request with one deadline, turns every failure into a CloudException, and records a
 * growing backoff on HTTP 429 or 503. fetch, activate and checkForUpdates call ensureInitialized
 * first; getValue does not.
 */
#include "platform/cloud/cloud_remote_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_exception.h"
#include "platform/core/clock.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "platform/network/http_client.h"

namespace {
const QString kService = QStringLiteral("remote-config");
// The backoff starts at one minute, doubles with each consecutive throttle and is capped at four
// hours.
constexpr qint64 kFirstBackoffMs = 60'000;
constexpr qint64 kLongestBackoffMs = 4 * 3600'000;

// Every value is kept as text. Booleans become "true" or "false", numbers get 17 significant
// digits so doubles round-trip (0.1 becomes "0.10000000000000001"), and arrays and objects become
// compact JSON. Null and undefined give an empty string.
QString scalarText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            return QString::number(value.toDouble(), 'g', 17);
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        default:
            return {};
    }
}

// A key counts as changed when it is new, has different text or was removed. For example, before
// {a:1,b:2} and after {a:1,b:3,c:4} give {b,c}, and after {} gives {a,b}.
QSet<QString> changedKeys(const QHash<QString, QString>& before, const QHash<QString, QString>& after) {
    QSet<QString> keys;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value()) {
            keys.insert(it.key());
        }
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key())) {
            keys.insert(it.key());
        }
    }
    return keys;
}
}  // namespace

class CloudRemoteConfig::Subscription : public RemoteConfigUpdateSubscription {
public:
    Subscription(QPointer<CloudRemoteConfig> owner, EventStream<RemoteConfigUpdate>::Subscription inner)
        : m_owner(std::move(owner)), m_inner(std::move(inner)) {}
    // Destroying the handle also unsubscribes, so a dropped subscription stops counting toward the
    // poll timer.
    ~Subscription() override { release(); }

    QCoro::Task<> cancel() override {
        release();
        co_return;
    }

private:
    void release() {
        // The inactive check makes a second cancel, or the destructor after a cancel, a no-op, so
        // the listener count is never decremented twice.
        if (!m_inner.isActive()) {
            return;
        }
        m_inner.cancel();
        // The inner subscription is cancelled even when the owner is already gone.
        if (m_owner) {
            --m_owner->m_listeners;
            m_owner->updateListenerCount();
        }
    }

    QPointer<CloudRemoteConfig> m_owner;
    EventStream<RemoteConfigUpdate>::Subscription m_inner;
};

CloudRemoteConfig::CloudRemoteConfig(const QString& dataDir, CloudEndpoints endpoints, HttpHeaders headers,
                                     std::shared_ptr<HttpTransport> http)
    : m_store(dataDir + QStringLiteral("/remote_config.json")),
      m_endpoints(std::move(endpoints)),
      m_headers(std::move(headers)),
      m_http(http ? std::move(http) : std::make_shared<HttpClient>()) {
    // The interval is at least 1 ms. A zero poll interval is kept from starting by
    // updateListenerCount, not by this value.
    m_pollTimer.setInterval(std::max<qint64>(m_endpoints.realtimePollInterval.count(), 1));
    connect(&m_pollTimer, &QTimer::timeout, this,
            [this] { spawn(checkForUpdates(), QStringLiteral("CloudRemoteConfig")); });
}

CloudRemoteConfig::~CloudRemoteConfig() = default;

std::shared_ptr<CloudRemoteConfig> CloudRemoteConfig::instance() {
    return CloudApp::defaultApp()->remoteConfig();
}

QCoro::Task<> CloudRemoteConfig::setConfigSettings(RemoteConfigSettings settings) {
    m_settings = settings;
    co_return;
}

QCoro::Task<> CloudRemoteConfig::setDefaults(QHash<QString, QVariant> defaults) {
    // Replaces the whole default set. Each value goes through JSON into the same text form as
    // remote values, so getValue returns one representation for both sources.
    m_defaults.clear();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        m_defaults.insert(it.key(), scalarText(QJsonValue::fromVariant(it.value())));
    }
    co_return;
}

QCoro::Task<> CloudRemoteConfig::ensureInitialized() {
    // State is loaded from disk only once per object; each later change is saved through store().
    if (!m_loaded) {
        m_state = m_store.load();
        m_loaded = true;
    }
    co_return;
}

QCoro::Task<> CloudRemoteConfig::fetch() {
    co_await ensureInitialized();
    const QDateTime now = Clock::now();
    // During a throttle window the call fails at once without a request, and the throttle status
    // is saved.
    if (m_state.throttleEnd.isValid() && now < m_state.throttleEnd) {
        m_state.lastFetchStatus = RemoteConfigFetchStatus::throttle;
        store();
        throw CloudException(kService, QStringLiteral("throttled"),
                             QStringLiteral("Fetching is throttled until ") +
                                 m_state.throttleEnd.toUTC().toString(Qt::ISODate) + QLatin1Char('.'));
    }
    if (m_state.lastSuccessfulFetch.isValid()) {
        const qint64 age = m_state.lastSuccessfulFetch.msecsTo(now);
        // Within minimumFetchInterval of the last success the call returns with no request and no
        // status change. A negative age, as after the clock moved back, forces a download.
        if (age >= 0 && age < m_settings.minimumFetchInterval.count()) {
            co_return;  // the stored document is fresh enough
        }
    }
    QHash<QString, QString> document;
    try {
        document = co_await download();
    } catch (const CloudException& error) {
        // On a throttle answer throttle() has already saved the throttle status, so only other
        // errors overwrite it with failure.
        if (error.code() != QLatin1String("throttled")) {
            m_state.lastFetchStatus = RemoteConfigFetchStatus::failure;
            store();
        }
        throw;
    }
    m_state.fetched = std::move(document);
    // The document is only staged; getValue keeps returning the old active values until activate.
    m_state.fetchedPending = true;
    m_state.lastFetchStatus = RemoteConfigFetchStatus::success;
    m_state.lastSuccessfulFetch = now;
    // A success clears any backoff, so the next throttle starts again at one minute.
    m_state.throttleEnd = {};
    m_state.throttleCount = 0;
    store();
}

QCoro::Task<bool> CloudRemoteConfig::activate() {
    co_await ensureInitialized();
    // Returns false when nothing new was fetched since the last activation, which includes
    // repeated calls.
    if (!m_state.fetchedPending) {
        co_return false;
    }
    m_state.active = m_state.fetched;
    m_state.fetchedPending = false;
    store();
    co_return true;
}

RemoteConfigValue CloudRemoteConfig::getValue(const QString& key) const {
    // Lookup order: the active remote value, then the default, else a default-constructed value.
    if (m_state.active.contains(key)) {
        return {m_state.active.value(key), RemoteConfigValueSource::valueRemote};
    }
    if (m_defaults.contains(key)) {
        return {m_defaults.value(key), RemoteConfigValueSource::valueDefault};
    }
    return {};
}

RemoteConfigFetchStatus CloudRemoteConfig::lastFetchStatus() const {
    return m_state.lastFetchStatus;
}

QDateTime CloudRemoteConfig::lastFetchTime() const {
    // Without a successful fetch the returned time is the Unix epoch.
    return m_state.lastSuccessfulFetch.isValid() ? m_state.lastSuccessfulFetch
                                                 : QDateTime::fromMSecsSinceEpoch(0);
}

std::shared_ptr<RemoteConfigUpdateSubscription> CloudRemoteConfig::onConfigUpdated(QObject* context,
                                                                                   UpdateListener listener) {
    // Each listener raises the count, so the first subscription starts the poll timer.
    auto subscription = std::make_shared<Subscription>(this, m_updates.listen(context, std::move(listener)));
    ++m_listeners;
    updateListenerCount();
    return subscription;
}

void CloudRemoteConfig::updateListenerCount() {
    // Polling needs a listener, a positive poll interval and a valid, non-empty URL; if any of
    // these is missing the timer stops.
    const bool wanted = m_listeners > 0 && m_endpoints.realtimePollInterval.count() > 0 &&
                        m_endpoints.remoteConfigUrl.isValid() && !m_endpoints.remoteConfigUrl.isEmpty();
    // start() is skipped while the timer is active, so a new listener does not restart the period.
    if (wanted && !m_pollTimer.isActive()) {
        m_pollTimer.start();
    } else if (!wanted) {
        m_pollTimer.stop();
    }
}

QCoro::Task<> CloudRemoteConfig::checkForUpdates() {
    // While a check is awaiting its download, further ticks return at once.
    if (m_polling) {
        co_return;
    }
    co_await ensureInitialized();
    // During a throttle window a poll is skipped quietly instead of failing.
    if (m_state.throttleEnd.isValid() && Clock::now() < m_state.throttleEnd) {
        co_return;
    }
    m_polling = true;
    QPointer<CloudRemoteConfig> self(this);
    QHash<QString, QString> document;
    try {
        document = co_await download();
    } catch (const CloudException& error) {
        // After destruction no member may be touched, so the handler returns before resetting
        // m_polling.
        if (!self) {
            co_return;
        }
        m_polling = false;
        // Only the first failure in a run of failures is logged; a successful poll resets
        // m_pollFailing.
        if (!m_pollFailing) {
            m_pollFailing = true;
            Logger::debug(QStringLiteral("⚠️ [CloudRemoteConfig] Live update check failed: ") +
                          error.text());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    m_polling = false;
    m_pollFailing = false;
    const QSet<QString> keys =
        changedKeys(m_state.lastSuccessfulFetch.isValid() ? m_state.fetched : m_state.active, document);
    // An unchanged document leaves the state and the stored file untouched and raises no event.
    if (keys.isEmpty()) {
        co_return;
    }
    m_state.fetched = std::move(document);
    m_state.fetchedPending = true;
    m_state.lastFetchStatus = RemoteConfigFetchStatus::success;
    // The poll counts as a successful fetch, so a fetch within minimumFetchInterval afterwards
    // skips its download.
    m_state.lastSuccessfulFetch = Clock::now();
    store();
    // The event is raised after the state is saved, so a listener that calls activate gets the new
    // document.
    m_updates.add(RemoteConfigUpdate{keys});
}

QCoro::Task<QHash<QString, QString>> CloudRemoteConfig::download() {
    // Without a URL no request is made; fetch records this as a failure.
    if (m_endpoints.remoteConfigUrl.isEmpty()) {
        throw CloudException(kService, QStringLiteral("not-configured"),
                             QStringLiteral("No remote configuration URL is configured."));
    }
    const auto limit = m_settings.fetchTimeout;
    HttpRequest request;
    request.path = m_endpoints.remoteConfigUrl.toString(QUrl::FullyEncoded);
    request.headers = m_headers;
    request.headers.set("Accept", "application/json");
    // Each phase also gets the full limit; the deadline below adds the bound on the whole request.
    request.timeouts = HttpTimeouts{limit, limit, limit, limit};
    // The fetch timeout bounds the whole request, not only each of its phases.
    CancelToken token;
    request.cancelToken = token;
    // Shared with the deadline lambda, so the code after the await can tell that the deadline, not
    // the server, ended the request.
    auto timedOut = std::make_shared<bool>(false);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [token, timedOut]() mutable {
        *timedOut = true;
        token.cancel(QStringLiteral("fetch timeout"));
    });
    // A zero timeout still gets a 1 ms deadline.
    deadline.start(std::max<qint64>(limit.count(), 1));
    QPointer<CloudRemoteConfig> self(this);
    const HttpResult result = co_await m_http->send(std::move(request));
    // If the client was destroyed during the request, it throws "closed" before touching any
    // member.
    if (!self) {
        throw CloudException(kService, QStringLiteral("closed"), QStringLiteral("The client was closed."));
    }
    deadline.stop();
    // A per-phase timeout and the overall deadline both surface as "fetch-timeout". For example, a
    // 5000 ms limit gives "within 5 seconds".
    const bool timeoutKind = !result && (result.error().kind == HttpErrorKind::ConnectionTimeout ||
                                         result.error().kind == HttpErrorKind::SendTimeout ||
                                         result.error().kind == HttpErrorKind::ReceiveTimeout);
    if (*timedOut || timeoutKind) {
        throw CloudException(kService, QStringLiteral("fetch-timeout"),
                             QStringLiteral("The fetch did not finish within %1 seconds.")
                                 .arg(QString::number(limit.count() / 1000.0)));
    }
    if (!result) {
        const HttpError& error = result.error();
        // Only 429 and 503 start a backoff; any other HTTP error is a plain fetch failure.
        if (error.kind == HttpErrorKind::BadResponse &&
            (error.statusCode() == 429 || error.statusCode() == 503)) {
            throttle(error.response->headers.value("Retry-After"));
            throw CloudException(
                kService, QStringLiteral("throttled"),
                QStringLiteral("The server throttled the fetch (HTTP %1).").arg(error.statusCode()));
        }
        throw CloudException(kService, QStringLiteral("fetch-failed"), error.toString());
    }
    // A body that is not a JSON object, whether an array or invalid JSON, is rejected.
    const QJsonDocument json = QJsonDocument::fromJson(result->body);
    if (!json.isObject()) {
        throw CloudException(kService, QStringLiteral("invalid-response"),
                             QStringLiteral("The remote configuration is not a JSON object."));
    }
    QHash<QString, QString> document;
    const QJsonObject object = json.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Members with null values are left out, so after activation such a key reads from the
        // defaults.
        if (!it.value().isNull() && !it.value().isUndefined()) {
            document.insert(it.key(), scalarText(it.value()));
        }
    }
    co_return document;
}

void CloudRemoteConfig::throttle(const QByteArray& retryAfter) {
    bool ok = false;
    // Retry-After is used only when it is a positive whole number of seconds; a date or any other
    // text falls back to the computed backoff.
    const qint64 seconds = retryAfter.trimmed().toLongLong(&ok);
    ++m_state.throttleCount;
    // The computed wait doubles with each throttle: 1, 2 and 4 minutes for counts 1, 2 and 3. The
    // shift stops at 12, and from the ninth throttle on the clamp below makes the wait 4 hours.
    qint64 waitMs = kFirstBackoffMs << std::min(m_state.throttleCount - 1, 12);
    if (ok && seconds > 0) {
        waitMs = seconds * 1000;
    }
    // Every wait, including one from Retry-After, stays between 1 second and 4 hours.
    waitMs = std::clamp<qint64>(waitMs, 1000, kLongestBackoffMs);
    // The end of the window is measured from now and saved with the rest of the state.
    m_state.throttleEnd = Clock::now().addMSecs(waitMs);
    m_state.lastFetchStatus = RemoteConfigFetchStatus::throttle;
    store();
}

void CloudRemoteConfig::store() {
    m_store.save(m_state);
}
