#pragma once

#include <QPointer>
#include <memory>

#include "platform/camera/camera_capture_backend.h"

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoSink;

// Linux has no camera permission prompt: the app may always use the camera.
class SystemCameraAccess : public CameraAccess {
public:
    CameraAuthorizationStatus authorizationStatus() const override {
        return CameraAuthorizationStatus::authorized;
    }
    void requestAccess(std::function<void(bool granted)> answer) override { answer(true); }
};

// Qt Multimedia's capture session (GStreamer / V4L2) on the system's default video input.
class QtCameraCaptureBackend : public CameraCaptureBackend {
    Q_OBJECT
public:
    explicit QtCameraCaptureBackend(QObject* parent = nullptr);
    ~QtCameraCaptureBackend() override;

    std::optional<CameraCaptureError> configureSession() override;
    void startSession() override;
    void stopSession() override;
    void capturePhoto() override;

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_imageCapture;
    std::unique_ptr<QVideoSink> m_sink;
};
