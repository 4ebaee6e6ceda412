/*
 * Implements the cloud steps of a build with no cloud services, where app initialisation fails and
 * every other step does nothing. It also assembles this build's real start-up services in
 * defaults().
 */
#include "infrastructure/di/startup_services.h"

#include "infrastructure/di/firebase_cloud_startup.h"
#include "infrastructure/service/desktop_image_picker_camera_delegate.h"
#include "platform/core/app_exception.h"

QCoro::Task<> UnavailableCloudStartup::initializeApp() {
    // Because of the co_return below, this body is a coroutine, so the exception is stored in the
    // task and rethrown when the task is awaited, not at the call.
    throw AppException(QStringLiteral("No cloud services are configured in this build"));
    co_return;
}

QCoro::Task<> UnavailableCloudStartup::setCrashCollectionEnabled(bool) {
    co_return;
}
QCoro::Task<> UnavailableCloudStartup::recordUiToolkitError(UiErrorDetails) {
    co_return;
}
QCoro::Task<> UnavailableCloudStartup::recordError(QString, QString) {
    co_return;
}
QCoro::Task<> UnavailableCloudStartup::initializeRemoteConfig() {
    co_return;
}

StartupServices StartupServices::defaults() {
    StartupServices services;
    services.installCameraDelegate = &DesktopImagePickerCameraDelegate::install;
    services.cloud = std::make_shared<FirebaseCloudStartup>();
    return services;
}
