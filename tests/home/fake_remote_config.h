#pragma once

#include <memory>

#include "infrastructure/service/remote_config_service.h"

// Remote flags a test sets: `hide` is the value the service holds now, `remoteHide` the one a
// re-read of the active values finds (and then holds).
class FakeRemoteConfig : public RemoteConfigService {
    Q_OBJECT
public:
    bool hide = false;
    bool remoteHide = false;
    int hideFetches = 0;

    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<bool> fetchHideYoutubeFlag() override {
        ++hideFetches;
        hide = remoteHide;
        co_return hide;
    }
    bool hideYoutube() const override { return hide; }
    QCoro::Task<bool> fetchIsMaintenance() override { co_return isMaintenance(); }

    // Installs a new fake as the process-wide service.
    static std::shared_ptr<FakeRemoteConfig> install();
};
