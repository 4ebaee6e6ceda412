#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "platform/core/error_hooks.h"

// What start-up needs of the cloud services (app, crash reporting, remote configuration).
// Start-up calls these in a fixed order inside one guarded block; any of them may throw.
class CloudStartup {
public:
    virtual ~CloudStartup() = default;

    // Takes this platform's cloud options (before the guarded block).
    virtual void takeOptions() {}
    // Initialises the cloud app with the options taken.
    virtual QCoro::Task<> initializeApp() = 0;
    virtual QCoro::Task<> setCrashCollectionEnabled(bool enabled) = 0;
    // Started by the error hooks and not awaited.
    virtual QCoro::Task<> recordUiToolkitError(UiErrorDetails details) = 0;
    virtual QCoro::Task<> recordError(QString error, QString stackTrace) = 0;
    // Includes the first fetch of the remote configuration.
    virtual QCoro::Task<> initializeRemoteConfig() = 0;
};

// The cloud services of a build without any: initialising the app fails, so start-up logs
// the failure and goes on without crash reporting and with the remote flags at their defaults.
class UnavailableCloudStartup : public CloudStartup {
public:
    QCoro::Task<> initializeApp() override;
    QCoro::Task<> setCrashCollectionEnabled(bool enabled) override;
    QCoro::Task<> recordUiToolkitError(UiErrorDetails details) override;
    QCoro::Task<> recordError(QString error, QString stackTrace) override;
    QCoro::Task<> initializeRemoteConfig() override;
};

// The services start-up calls besides the wiring of this folder.
struct StartupServices {
    // Installs the desktop camera delegate of the image picker.
    std::function<void()> installCameraDelegate;
    std::shared_ptr<CloudStartup> cloud;

    // The real ones of this build.
    static StartupServices defaults();
};
