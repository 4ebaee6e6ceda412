/*
 * Declares the Qt-backed parts. Each Qt object is held by a unique_ptr, so it lives exactly as
 * long as this object does, and each one stays null until open() creates it.
 */
#pragma once

#include <memory>

#include "platform/camera/camera_session_parts.h"

class QMediaCaptureSession;
class QVideoSink;

// The real parts: Qt Multimedia's capture session (GStreamer / V4L2), each signal passed on
// as it comes.
class QtCameraSessionParts : public CameraSessionParts {
    Q_OBJECT
public:
    explicit QtCameraSessionParts(QObject* parent = nullptr);
    ~QtCameraSessionParts() override;

    bool open() override;
    QCamera::Error cameraError() const override;
    QString cameraErrorString() const override;
    bool isCameraAvailable() const override;
    bool isImageCaptureAvailable() const override;
    bool isActive() const override;
    void start() override;
    void stop() override;
    bool isReadyForCapture() const override;
    int capture() override;

private:
    // Declared first, so it would be destroyed last; the destructor resets it early so it goes
    // before the parts it refers to.
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_imageCapture;
    std::unique_ptr<QVideoSink> m_sink;
};
