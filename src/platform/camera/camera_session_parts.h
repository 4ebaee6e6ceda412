#pragma once

#include <QCamera>
#include <QImage>
#include <QImageCapture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The Qt Multimedia objects one capture session is made of (QCamera on the default video
// input, QImageCapture, the preview sink, the QMediaCaptureSession joining them), seen through
// the few calls and signals the capture session uses. The names and meanings are Qt's own, so
// a stand-in can behave as Qt does: readiness that drops while a photo is taken, captures
// refused while not ready (answered with NotReadyError for request -1 on a later turn) and
// the camera's own errors.
class CameraSessionParts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Builds the parts on the system's default video input and joins them. False when there
    // is no video input (then nothing is built). Errors Qt signals while joining arrive
    // through the signals below, during this call.
    virtual bool open() = 0;

    // QCamera::error() and errorString(): a camera that could not even be created.
    virtual QCamera::Error cameraError() const = 0;
    virtual QString cameraErrorString() const = 0;
    // QCamera::isAvailable() and QImageCapture::isAvailable(): whether the platform gave the
    // camera and the still-image capture a working backend within the session.
    virtual bool isCameraAvailable() const = 0;
    virtual bool isImageCaptureAvailable() const = 0;

    virtual bool isActive() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    // QImageCapture::isReadyForCapture() and capture(): the request's id, or -1 when refused.
    virtual bool isReadyForCapture() const = 0;
    virtual int capture() = 0;

Q_SIGNALS:
    void cameraErrorOccurred(QCamera::Error error, const QString& errorString);
    void readyForCaptureChanged(bool ready);
    void imageCaptured(int id, const QImage& preview);
    void captureErrorOccurred(int id, QImageCapture::Error error, const QString& errorString);
    void previewFrameChanged(const QImage& frame);
};

using CameraSessionPartsFactory = std::function<std::unique_ptr<CameraSessionParts>()>;
