/*
 * Builds Qt Multimedia's capture chain on the system's default video input and passes each Qt
 * signal on through the matching CameraSessionParts signal. open() has to succeed before the other
 * methods do anything. Until then each query answers false, NoError, an empty string or -1, and
 * start and stop do nothing. Preview frames are turned into QImage before they are passed on.
 */
#include "platform/camera/qt_camera_session_parts.h"

#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

QtCameraSessionParts::QtCameraSessionParts(QObject* parent) : CameraSessionParts(parent) {}

// Members are destroyed in reverse order of declaration, which would destroy m_session last, after
// the camera, capture and sink it still points to; resetting it here detaches the session while
// its parts still exist.
QtCameraSessionParts::~QtCameraSessionParts() {
    // The session lets go of its parts before they go.
    m_session.reset();
}

bool QtCameraSessionParts::open() {
    // With no camera attached the default input is a null device, and open() returns false without
    // creating any part.
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        return false;
    }
    m_camera = std::make_unique<QCamera>(device);
    connect(m_camera.get(), &QCamera::errorOccurred, this, &CameraSessionParts::cameraErrorOccurred);
    m_imageCapture = std::make_unique<QImageCapture>();
    connect(m_imageCapture.get(), &QImageCapture::readyForCaptureChanged, this,
            &CameraSessionParts::readyForCaptureChanged);
    connect(m_imageCapture.get(), &QImageCapture::imageCaptured, this, &CameraSessionParts::imageCaptured);
    connect(m_imageCapture.get(), &QImageCapture::errorOccurred, this,
            &CameraSessionParts::captureErrorOccurred);
    m_sink = std::make_unique<QVideoSink>();
    // A frame that cannot be converted gives a null image and is skipped, so listeners only ever
    // receive real pictures.
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        const QImage image = frame.toImage();
        if (!image.isNull()) {
            Q_EMIT previewFrameChanged(image);
        }
    });
    // The session is created and wired only after every part exists and its signals are connected.
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera.get());
    m_session->setImageCapture(m_imageCapture.get());
    m_session->setVideoSink(m_sink.get());
    return true;
}

QCamera::Error QtCameraSessionParts::cameraError() const {
    return m_camera ? m_camera->error() : QCamera::NoError;
}

QString QtCameraSessionParts::cameraErrorString() const {
    return m_camera ? m_camera->errorString() : QString();
}

bool QtCameraSessionParts::isCameraAvailable() const {
    return m_camera && m_camera->isAvailable();
}

bool QtCameraSessionParts::isImageCaptureAvailable() const {
    return m_imageCapture && m_imageCapture->isAvailable();
}

bool QtCameraSessionParts::isActive() const {
    return m_camera && m_camera->isActive();
}

void QtCameraSessionParts::start() {
    if (m_camera) {
        m_camera->start();
    }
}

void QtCameraSessionParts::stop() {
    if (m_camera) {
        m_camera->stop();
    }
}

bool QtCameraSessionParts::isReadyForCapture() const {
    return m_imageCapture && m_imageCapture->isReadyForCapture();
}

// Returns -1 when open() never created the capture; otherwise it returns the request id from
// QImageCapture::capture().
int QtCameraSessionParts::capture() {
    return m_imageCapture ? m_imageCapture->capture() : -1;
}
