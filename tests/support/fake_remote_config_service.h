#pragma once

#include <optional>

#include "infrastructure/service/remote_config_service.h"

// Remote flags a test drives: setMaintenance() is a live update, and each forced fetch of the
// maintenance flag applies the scripted remote value. While fetches are held, a fetch waits
// until release().
class FakeRemoteConfigService : public RemoteConfigService {
    Q_OBJECT
public:
    using RemoteConfigService::RemoteConfigService;

    void setMaintenance(bool value) { setIsMaintenance(value); }
    void setHideYoutube(bool value) { m_hideYoutube = value; }
    // The hide-YouTube value that the next re-reads find and then hold; nothing: they find
    // the value held now.
    void setRemoteHideYoutube(std::optional<bool> value) { m_remoteHideYoutube = value; }
    int hideYoutubeFetchCount() const { return m_hideYoutubeFetches; }
    // The remote value the next fetches find; nothing means they fail (the value stays).
    void setRemoteMaintenance(std::optional<bool> value) { m_remote = value; }
    void holdFetches(bool hold) { m_hold = hold; }
    void release();
    int fetchCount() const { return m_fetches; }

    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<bool> fetchHideYoutubeFlag() override {
        ++m_hideYoutubeFetches;
        if (m_remoteHideYoutube) {
            m_hideYoutube = *m_remoteHideYoutube;
        }
        co_return m_hideYoutube;
    }
    bool hideYoutube() const override { return m_hideYoutube; }
    QCoro::Task<bool> fetchIsMaintenance() override;

Q_SIGNALS:
    void released();

private:
    std::optional<bool> m_remote;
    bool m_hideYoutube = false;
    std::optional<bool> m_remoteHideYoutube;
    int m_hideYoutubeFetches = 0;
    bool m_hold = false;
    int m_fetches = 0;
};
