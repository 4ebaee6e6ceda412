/*
 * Reads feature flags from a remote config client and keeps their last values in the service.
 * initialize sets fetch settings and false defaults for three keys, fetches and activates, stores
 * the client, and subscribes to realtime updates; each update activates the values again and
 * reapplies them. fetchHideYoutubeFlag only rereads the values already active. fetchIsMaintenance
 * fetches again under settings whose second value is zero before it answers. Before initialize
 * succeeds, m_client is null, so the other methods skip the client and answer the values last
 * applied.
 */
#include "infrastructure/service/firebase_remote_config_service.h"

#include <QPointer>

#include "platform/cloud/cloud_remote_config.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"

namespace {
using namespace std::chrono_literals;

std::shared_ptr<RemoteConfigService>& current() {
    static std::shared_ptr<RemoteConfigService> service;
    return service;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The two settings differ only in their second value; the forced one, with zero, is used only by
// fetchIsMaintenance.
constexpr RemoteConfigSettings kSettings{10s, 3600s};
constexpr RemoteConfigSettings kForcedSettings{10s, 0s};
}  // namespace

FirebaseRemoteConfigService::FirebaseRemoteConfigService(ClientProvider clientProvider, QObject* parent)
    : RemoteConfigService(parent), m_clientProvider(std::move(clientProvider)) {
    if (!m_clientProvider) {
        m_clientProvider = [] {
            return std::static_pointer_cast<RemoteConfigClient>(CloudRemoteConfig::instance());
        };
    }
}

FirebaseRemoteConfigService::~FirebaseRemoteConfigService() = default;

RemoteConfigService& FirebaseRemoteConfigService::instance() {
    return *shared();
}

std::shared_ptr<RemoteConfigService> FirebaseRemoteConfigService::shared() {
    auto& service = current();
    if (!service) {
        service = std::make_shared<FirebaseRemoteConfigService>();
    }
    return service;
}

void FirebaseRemoteConfigService::setInstance(std::shared_ptr<RemoteConfigService> service) {
    current() = std::move(service);
}

QCoro::Task<> FirebaseRemoteConfigService::initialize() {
    // self turns null when the service is deleted while this coroutine is suspended. The steps
    // after an await check it before they touch members.
    QPointer<FirebaseRemoteConfigService> self(this);
    try {
        const std::shared_ptr<RemoteConfigClient> client = m_clientProvider();
        co_await client->setConfigSettings(kSettings);
        QHash<QString, QVariant> defaults;
        // With these defaults, any of the three keys that the fetch does not supply reads as
        // false.
        for (const char* key : {kHideYoutube, kHideYoutubeAndroid, kIsMaintenance}) {
            defaults.insert(QString::fromLatin1(key), false);
        }
        co_await client->setDefaults(defaults);
        co_await client->ensureInitialized();
        co_await client->fetchAndActivate();
        if (!self) {
            co_return;
        }
        // The client is stored only after fetchAndActivate has succeeded. A throw at any earlier
        // step leaves m_client as it was.
        m_client = client;
        applyConfigValues(*client, QStringLiteral("initialize"));
        // A repeated initialize cancels the earlier subscription first, so only one subscription
        // calls back. The service may be deleted while the cancel is awaited.
        if (auto previous = std::exchange(m_updateSubscription, nullptr)) {
            co_await previous->cancel();
            if (!self) {
                co_return;
            }
        }
        // The handler cannot await, so it starts onRealtimeUpdate as a separate task.
        m_updateSubscription = client->onConfigUpdated(this, [this](const RemoteConfigUpdate&) {
            spawn(onRealtimeUpdate(), QStringLiteral("RemoteConfig"));
        });
    } catch (...) {
        Logger::error(QStringLiteral("⚠️ [RemoteConfig] Initialization failed: ") +
                      describeCurrentException());
    }
}

QCoro::Task<> FirebaseRemoteConfigService::onRealtimeUpdate() {
    const std::shared_ptr<RemoteConfigClient> client = m_client;
    if (!client) {
        co_return;
    }
    QPointer<FirebaseRemoteConfigService> self(this);
    try {
        // The update has already been fetched, so activating it is enough before the values are
        // read again.
        co_await client->activate();
        if (self) {
            applyConfigValues(*client, QStringLiteral("realtime_update"));
        }
    } catch (...) {
        Logger::error(QStringLiteral("⚠️ [RemoteConfig] Realtime activate failed: ") +
                      describeCurrentException());
    }
}

// No fetch happens here. When applying throws, the flag keeps its earlier value.
QCoro::Task<bool> FirebaseRemoteConfigService::fetchHideYoutubeFlag() {
    try {
        if (m_client) {
            applyConfigValues(*m_client, QStringLiteral("read"));
        }
    } catch (...) {
        Logger::error(QStringLiteral("⚠️ [RemoteConfig] Failed to fetch hide_yt: ") +
                      describeCurrentException());
    }
    co_return m_hideYoutube;
}

QCoro::Task<bool> FirebaseRemoteConfigService::fetchIsMaintenance() {
    const std::shared_ptr<RemoteConfigClient> client = m_client;
    QPointer<FirebaseRemoteConfigService> self(this);
    if (client) {
        try {
            // Forcing the settings lets this call fetch again at once, not wait for a minimum
            // interval.
            co_await client->setConfigSettings(kForcedSettings);
            co_await client->fetchAndActivate();
            if (self) {
                applyConfigValues(*client, QStringLiteral("forced_refresh"));
            }
        } catch (...) {
            Logger::error(QStringLiteral("⚠️ [RemoteConfig] Failed to fetch is_maintenance: ") +
                          describeCurrentException());
        }
    }
    // A service deleted during the awaits answers false.
    co_return self ? isMaintenance() : false;
}

void FirebaseRemoteConfigService::applyConfigValues(const RemoteConfigClient& client, const QString& source) {
    // The effective flag comes from the first key alone. The Android key is read only to be shown
    // in the log line below.
    m_hideYoutube = client.getBool(QString::fromLatin1(kHideYoutube));
    setIsMaintenance(client.getBool(QString::fromLatin1(kIsMaintenance)));
    const RemoteConfigValue hide = client.getValue(QString::fromLatin1(kHideYoutube));
    const bool hideAndroid = client.getBool(QString::fromLatin1(kHideYoutubeAndroid));
    Logger::debug(
        QStringLiteral("✅ [RemoteConfig] ") + source + QStringLiteral(" hide_yt(effective) = ") +
        boolText(m_hideYoutube) + QStringLiteral(" [hide_yt=") + boolText(hide.asBool()) +
        QStringLiteral(", hide_yt_android=") + boolText(hideAndroid) + QStringLiteral("]") +
        QStringLiteral(" is_maintenance = ") + boolText(isMaintenance()) + QStringLiteral(" (hideSource: ") +
        remoteConfigValueSourceName(hide.source()) + QStringLiteral(", lastFetchStatus: ") +
        remoteConfigFetchStatusName(client.lastFetchStatus()) + QStringLiteral(", lastFetchTime: ") +
        client.lastFetchTime().toString(Qt::ISODateWithMs) + QStringLiteral(")"));
}
