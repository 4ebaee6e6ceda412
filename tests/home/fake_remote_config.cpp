/*
 * Creates a fake, sets it as the process-wide remote config, and returns it to the test.
 */
#include "fake_remote_config.h"

#include "infrastructure/service/firebase_remote_config_service.h"

std::shared_ptr<FakeRemoteConfig> FakeRemoteConfig::install() {
    auto fake = std::make_shared<FakeRemoteConfig>();
    FirebaseRemoteConfigService::setInstance(fake);
    return fake;
}
