#pragma once

#include <QMetaObject>
#include <QSize>
#include <optional>

#include "fake_camera_capture_backend.h"
#include "platform/camera/camera_session_parts.h"

// Camera parts that behave as Qt 6.4's do on Linux (GStreamer): not ready for capture until
// the camera is active; an accepted capture drops readiness at once and the photo, then
// readiness, come on a later turn; a capture while not ready is refused with -1 and answered
// on a later turn with NotReadyError "Camera is not ready." for request -1; the camera's
// errors come through errorOccurred. The test sets up faults and hands out the photos.
class FakeCameraSessionParts : public CameraSessionParts {
    Q_OBJECT
public:
    // Set-up faults.
    bool hasDevice = true;
    QCamera::Error constructionError = QCamera::NoError;  // QCamera could not be created
    std::optional<QString> joinError;                     // errorOccurred while joining the session
    bool cameraAvailable = true;
    bool imageCaptureAvailable = true;
    // The pipeline fails to open the device once started (busy, no access).
    std::optional<QString> startError;
    // Readiness that lags behind the camera (as on other back ends): reports ready while a
    // photo is being taken, and the capture is still refused.
    bool readinessLags = false;

    int opens = 0;
    int starts = 0;
    int stops = 0;
    int captureCalls = 0;
    int refused = 0;

    bool open() override {
        ++opens;
        if (!hasDevice) {
            return false;
        }
        if (joinError) {
            Q_EMIT cameraErrorOccurred(QCamera::CameraError, *joinError);
        }
        return true;
    }
    QCamera::Error cameraError() const override { return constructionError; }
    QString cameraErrorString() const override {
        return constructionError == QCamera::NoError ? QString()
                                                     : QStringLiteral("Failed to initialize camera");
    }
    bool isCameraAvailable() const override { return cameraAvailable; }
    bool isImageCaptureAvailable() const override { return imageCaptureAvailable; }
    bool isActive() const override { return m_active; }

    void start() override {
        ++starts;
        if (startError) {
            later([this, text = *startError] { Q_EMIT cameraErrorOccurred(QCamera::CameraError, text); });
            return;
        }
        m_active = true;
        Q_EMIT readyForCaptureChanged(isReadyForCapture());
        Q_EMIT previewFrameChanged(FakeCameraCaptureBackend::testFrame(QSize(640, 480)));
    }
    void stop() override {
        ++stops;
        const bool wasReady = isReadyForCapture();
        m_active = false;
        if (wasReady) {
            Q_EMIT readyForCaptureChanged(false);
        }
    }

    bool isReadyForCapture() const override { return m_active && (!m_pending || readinessLags); }
    int capture() override {
        ++captureCalls;
        if (!m_active || m_pending) {
            ++refused;
            later([this] {
                Q_EMIT captureErrorOccurred(-1, QImageCapture::NotReadyError,
                                            QStringLiteral("Camera is not ready."));
            });
            return -1;
        }
        m_pending = ++m_lastId;
        Q_EMIT readyForCaptureChanged(isReadyForCapture());
        return m_lastId;
    }

    bool hasPendingPhoto() const { return m_pending != 0; }

    // The frame of the pending request arrives.
    void takePhoto(const QImage& photo) {
        const int id = std::exchange(m_pending, 0);
        later([this] { Q_EMIT readyForCaptureChanged(isReadyForCapture()); });
        later([this, id, photo] { Q_EMIT imageCaptured(id, photo); });
    }
    // The pending request fails.
    void failPhoto(const QString& text) {
        const int id = std::exchange(m_pending, 0);
        later([this, id, text] { Q_EMIT captureErrorOccurred(id, QImageCapture::ResourceError, text); });
    }
    // The running camera fails (unplugged, taken by another program).
    void failCamera(const QString& text) { Q_EMIT cameraErrorOccurred(QCamera::CameraError, text); }

private:
    template <class F>
    void later(F&& f) {
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
    }

    bool m_active = false;
    int m_pending = 0;
    int m_lastId = 0;
};
