#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/camera/camera_capture_backend.h"
#include "platform/channel/method_call.h"
#include "platform/channel/method_channel.h"

class DesktopCameraWindowController;
struct DesktopCameraCaptureResult;

// Answers "capturePhoto" on the camera channel: checks the camera permission, shows the
// capture window over the main window and answers with the photo's path, null when the user
// cancelled, or an error code. One capture at a time.
class DesktopCameraBridge : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "vanekit/desktop_camera";

    struct Services {
        std::shared_ptr<CameraAccess> access;
        CameraCaptureBackendFactory createCaptureSession;
        // Where photos are written (the app's private temporary folder).
        std::function<QString()> photoFolder;
    };

    DesktopCameraBridge(QWidget* parentWindow, Services services, QObject* parent = nullptr);
    ~DesktopCameraBridge() override;

    // The channel's method-call handler.
    void handle(const MethodCall& call, const MethodResult& result);
    // Installs handle() on the channel; calls that arrive after the bridge is gone are
    // answered as not implemented.
    void attachTo(MethodChannel& channel);

    DesktopCameraWindowController* cameraWindowController() const { return m_cameraWindowController.get(); }
    bool hasPendingResult() const { return m_pendingResult.has_value(); }

private:
    void requestCameraAccessAndPresent();
    void presentCameraWindow();
    void finish(const QString& code, const QString& message);
    void onCaptureFinished(const DesktopCameraCaptureResult& result);

    QPointer<QWidget> m_parentWindow;
    Services m_services;
    std::optional<MethodResult> m_pendingResult;
    std::unique_ptr<DesktopCameraWindowController> m_cameraWindowController;
};
