#pragma once

#include <functional>
#include <memory>

#include "infrastructure/service/remote_config_service.h"
#include "platform/cloud/remote_config_client.h"

// The remote flags from the cloud's remote configuration. Until initialize() has fetched
// once, both flags are false and nothing is fetched; every failure is logged and the last
// known value stands.
class FirebaseRemoteConfigService : public RemoteConfigService {
    Q_OBJECT
public:
    using ClientProvider = std::function<std::shared_ptr<RemoteConfigClient>()>;

    static constexpr auto kHideYoutube = "hide_yt";
    static constexpr auto kHideYoutubeAndroid = "hide_yt_android";
    static constexpr auto kIsMaintenance = "is_maintenance";

    // `clientProvider` gives the cloud app's client (and throws when there is no cloud app);
    // by default the real one.
    explicit FirebaseRemoteConfigService(ClientProvider clientProvider = {}, QObject* parent = nullptr);
    ~FirebaseRemoteConfigService() override;

    // The process-wide service, created on first use.
    static RemoteConfigService& instance();
    static std::shared_ptr<RemoteConfigService> shared();
    static void setInstance(std::shared_ptr<RemoteConfigService> service);

    QCoro::Task<> initialize() override;
    QCoro::Task<bool> fetchHideYoutubeFlag() override;
    bool hideYoutube() const override { return m_hideYoutube; }
    QCoro::Task<bool> fetchIsMaintenance() override;

    bool hasConfigHandle() const { return m_client != nullptr; }

private:
    void applyConfigValues(const RemoteConfigClient& client, const QString& source);
    QCoro::Task<> onRealtimeUpdate();

    ClientProvider m_clientProvider;
    std::shared_ptr<RemoteConfigClient> m_client;
    std::shared_ptr<RemoteConfigUpdateSubscription> m_updateSubscription;
    bool m_hideYoutube = false;
};
