#include "support/fake_remote_config_service.h"

#include <QCoroSignal>

void FakeRemoteConfigService::release() {
    Q_EMIT released();
}

QCoro::Task<bool> FakeRemoteConfigService::fetchIsMaintenance() {
    ++m_fetches;
    if (m_hold) {
        co_await qCoro(this, &FakeRemoteConfigService::released);
    }
    if (m_remote) {
        setIsMaintenance(*m_remote);
    }
    co_return isMaintenance();
}
