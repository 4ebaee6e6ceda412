#include "platform/camera/qt_camera_capture_backend.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

QtCameraCaptureBackend::QtCameraCaptureBackend(QObject* parent) : CameraCaptureBackend(parent) {
    qRegisterMetaType<CameraCaptureError>();
}

QtCameraCaptureBackend::~QtCameraCaptureBackend() {
    // The session lets go of its parts before they go.
    m_session.reset();
}

std::optional<CameraCaptureError> QtCameraCaptureBackend::configureSession() {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        return CameraCaptureError::window(-2, QStringLiteral("No camera device was found."));
    }
    auto camera = std::make_unique<QCamera>(device);
    if (camera->error() != QCamera::NoError) {
        return CameraCaptureError{QStringLiteral("QCamera"), static_cast<int>(camera->error()),
                                  camera->errorString()};
    }
    auto session = std::make_unique<QMediaCaptureSession>();
    session->setCamera(camera.get());
    if (session->camera() != camera.get()) {
        return CameraCaptureError::window(-3, QStringLiteral("Unable to connect to the camera input."));
    }
    auto imageCapture = std::make_unique<QImageCapture>();
    session->setImageCapture(imageCapture.get());
    if (session->imageCapture() != imageCapture.get()) {
        session->setCamera(nullptr);
        return CameraCaptureError::window(-4, QStringLiteral("Unable to configure photo output."));
    }
    auto sink = std::make_unique<QVideoSink>();
    session->setVideoSink(sink.get());

    connect(sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        const QImage image = frame.toImage();
        if (!image.isNull()) {
            Q_EMIT previewFrameChanged(image);
        }
    });
    connect(imageCapture.get(), &QImageCapture::imageCaptured, this,
            [this](int, const QImage& photo) { Q_EMIT photoCaptured(photo); });
    connect(imageCapture.get(), &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error error, const QString& text) {
                Q_EMIT captureFailed(
                    CameraCaptureError{QStringLiteral("QImageCapture"), static_cast<int>(error), text});
            });

    m_camera = std::move(camera);
    m_session = std::move(session);
    m_imageCapture = std::move(imageCapture);
    m_sink = std::move(sink);
    return std::nullopt;
}

void QtCameraCaptureBackend::startSession() {
    // Queued, so the caller (showing the window) is never held up by the pipeline.
    QTimer::singleShot(0, this, [this] {
        if (m_camera && !m_camera->isActive()) {
            m_camera->start();
        }
    });
}

void QtCameraCaptureBackend::stopSession() {
    QTimer::singleShot(0, this, [this] {
        if (m_camera && m_camera->isActive()) {
            m_camera->stop();
        }
    });
}

void QtCameraCaptureBackend::capturePhoto() {
    if (!m_imageCapture) {
        Q_EMIT captureFailed(CameraCaptureError{QStringLiteral("QImageCapture"), QImageCapture::NotReadyError,
                                                QStringLiteral("The camera is not ready.")});
        return;
    }
    // A capture that cannot start reports through errorOccurred.
    m_imageCapture->capture();
}
