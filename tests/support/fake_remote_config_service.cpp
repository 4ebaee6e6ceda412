/*
 * Counts each maintenance fetch, waits for release() while fetches are held, then applies the
 * scripted remote value if one is set and returns the flag.
 */
#include "support/fake_remote_config_service.h"

#include "platform/core/next_emission.h"

void FakeRemoteConfigService::release() {
    Q_EMIT released();
}

QCoro::Task<bool> FakeRemoteConfigService::fetchIsMaintenance() {
    ++m_fetches;
    if (m_hold) {
        co_await nextEmission(this, &FakeRemoteConfigService::released);
    }
    if (m_remote) {
        setIsMaintenance(*m_remote);
    }
    co_return isMaintenance();
}
