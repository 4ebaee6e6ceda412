#pragma once

#include <memory>
#include <optional>

#include "platform/camera/camera_capture_backend.h"
#include "platform/camera/camera_session_parts.h"

// Linux has no camera permission prompt: the app may always use the camera.
class SystemCameraAccess : public CameraAccess {
public:
    CameraAuthorizationStatus authorizationStatus() const override {
        return CameraAuthorizationStatus::authorized;
    }
    void requestAccess(std::function<void(bool granted)> answer) override { answer(true); }
};

// The capture session on Qt Multimedia's parts (the system's default video input). Errors
// the parts report while they are put together are set-up errors; the camera's errors after
// that end the capture. A capture the camera refuses because it is not ready changes nothing.
class QtCameraCaptureBackend : public CameraCaptureBackend {
    Q_OBJECT
public:
    // Without a factory, the real Qt parts.
    explicit QtCameraCaptureBackend(CameraSessionPartsFactory makeParts = {}, QObject* parent = nullptr);
    ~QtCameraCaptureBackend() override;

    std::optional<CameraCaptureError> configureSession() override;
    void startSession() override;
    void stopSession() override;
    bool isReadyForCapture() const override;
    void capturePhoto() override;

private:
    void onCameraError(QCamera::Error error, const QString& text);
    void onCaptureError(int id, QImageCapture::Error error, const QString& text);

    CameraSessionPartsFactory m_makeParts;
    std::unique_ptr<CameraSessionParts> m_parts;
    // While the parts are put together, the first error they report.
    std::optional<CameraCaptureError> m_setupError;
    bool m_configuring = false;
};
