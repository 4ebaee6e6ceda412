/*
 * Test double for desktop notifications. initialize counts and records every call before any
 * scripted failure, so failed attempts still show up in initializeCalls and initializeSettings.
 * The tap handler is kept only when a call gets past the failure. show records a notification only
 * when it does not fail, and tap replays the stored handler.
 */
#include "support/fake_local_notifications.h"

#include "platform/core/app_exception.h"

void FakeLocalNotifications::fail() const {
    if (failAsMissingServer) {
        // The exception is thrown inside the calling coroutine, so it reaches the test when the
        // task is awaited.
        throw NotificationServerMissing(failureMessage);
    }
    throw AppException(failureMessage);
}

QCoro::Task<> FakeLocalNotifications::initialize(NotificationInitSettings settings, TapHandler onTap) {
    ++initializeCalls;
    initializeSettings.append(settings);
    if (failInitializeTimes > 0) {
        // Each failed call uses up one scripted failure. For example, a count of 2 fails two calls
        // and lets the third succeed.
        --failInitializeTimes;
        fail();
    }
    m_onTap = std::move(onTap);
    co_return;
}

QCoro::Task<> FakeLocalNotifications::show(LocalNotification notification) {
    if (failShowTimes > 0) {
        --failShowTimes;
        fail();
    }
    shown.append(std::move(notification));
    co_return;
}

void FakeLocalNotifications::tap(const QString& payload) const {
    // Does nothing until an initialize has got past its failures, because the handler is empty
    // until then.
    if (m_onTap) {
        m_onTap(payload);
    }
}
