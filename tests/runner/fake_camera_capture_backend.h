#pragma once

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <functional>
#include <optional>

#include "platform/camera/camera_capture_backend.h"

// A capture session that records what it was asked and hands out the frames and photos the
// test gives it.
class FakeCameraCaptureBackend : public CameraCaptureBackend {
    Q_OBJECT
public:
    std::optional<CameraCaptureError> setupError;
    int configureCalls = 0;
    int starts = 0;
    int stops = 0;
    int captureRequests = 0;
    bool ready = true;

    std::optional<CameraCaptureError> configureSession() override {
        ++configureCalls;
        return setupError;
    }
    void startSession() override {
        ++starts;
        Q_EMIT previewFrameChanged(testFrame(QSize(640, 480)));
    }
    void stopSession() override { ++stops; }
    bool isReadyForCapture() const override { return ready; }
    void capturePhoto() override { ++captureRequests; }
    void setReady(bool value) {
        ready = value;
        Q_EMIT readyForCaptureChanged(value);
    }

    void deliverPhoto(const QImage& photo) { Q_EMIT photoCaptured(photo); }
    void deliverFailure(const CameraCaptureError& error) { Q_EMIT captureFailed(error); }

    // A recognisable picture: four coloured quarters.
    static QImage testFrame(const QSize& size) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        const int w = size.width() / 2;
        const int h = size.height() / 2;
        painter.fillRect(0, 0, w, h, QColor(220, 60, 60));
        painter.fillRect(w, 0, size.width() - w, h, QColor(60, 160, 80));
        painter.fillRect(0, h, w, size.height() - h, QColor(50, 90, 210));
        painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(240, 200, 40));
        return image;
    }
};

// The permission as a test sets it; a prompt waits until the test answers it.
class FakeCameraAccess : public CameraAccess {
public:
    CameraAuthorizationStatus status = CameraAuthorizationStatus::authorized;
    std::function<void(bool)> pendingAnswer;
    int prompts = 0;

    CameraAuthorizationStatus authorizationStatus() const override { return status; }
    void requestAccess(std::function<void(bool granted)> answer) override {
        ++prompts;
        pendingAnswer = std::move(answer);
    }
};
