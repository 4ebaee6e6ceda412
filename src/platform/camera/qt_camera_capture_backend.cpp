/*
 * Implements the capture backend on CameraSessionParts made by a factory that defaults to the Qt
 * Multimedia parts. configureSession builds fresh parts, hooks their error signals and opens them
 * while m_configuring holds the first error in m_setupError, then picks one error by a fixed
 * priority. Only parts that pass every check are kept in m_parts and have their preview, photo and
 * readiness signals forwarded. After set-up, camera errors and capture errors become
 * captureFailed, except a refused press. Start and stop are queued on the event loop.
 */
#include "platform/camera/qt_camera_capture_backend.h"

#include <QTimer>

#include "platform/camera/qt_camera_session_parts.h"
#include "platform/logging/logger.h"

namespace {
const QString kTag = QStringLiteral("[Camera] ");

CameraCaptureError cameraError(QCamera::Error error, const QString& text) {
    return CameraCaptureError{QStringLiteral("QCamera"), static_cast<int>(error), text};
}

CameraCaptureError captureError(QImageCapture::Error error, const QString& text) {
    return CameraCaptureError{QStringLiteral("QImageCapture"), static_cast<int>(error), text};
}
}  // namespace

QtCameraCaptureBackend::QtCameraCaptureBackend(CameraSessionPartsFactory makeParts, QObject* parent)
    : CameraCaptureBackend(parent), m_makeParts(std::move(makeParts)) {
    // Registers CameraCaptureError as a meta type so it can be carried by captureFailed through
    // queued connections.
    qRegisterMetaType<CameraCaptureError>();
    if (!m_makeParts) {
        m_makeParts = [] { return std::make_unique<QtCameraSessionParts>(); };
    }
}

QtCameraCaptureBackend::~QtCameraCaptureBackend() = default;

std::optional<CameraCaptureError> QtCameraCaptureBackend::configureSession() {
    std::unique_ptr<CameraSessionParts> parts = m_makeParts();
    // Connected before the parts are joined, so errors Qt reports while joining them count as
    // set-up errors.
    connect(parts.get(), &CameraSessionParts::cameraErrorOccurred, this,
            &QtCameraCaptureBackend::onCameraError);
    connect(parts.get(), &CameraSessionParts::captureErrorOccurred, this,
            &QtCameraCaptureBackend::onCaptureError);
    // Cleared so that only errors raised during this open() are reported.
    m_setupError.reset();
    m_configuring = true;
    const bool opened = parts->open();
    m_configuring = false;
    // Taking the value also clears it, so nothing is left held after set-up.
    const std::optional<CameraCaptureError> reported = std::exchange(m_setupError, std::nullopt);
    // Priority: no device (-2), an error the camera holds, a camera error signalled while joining,
    // camera unavailable (-3), capture unavailable (-4), then a capture error signalled while
    // joining. For example, a signalled camera error together with unavailable capture returns the
    // camera error, not -4. On any failure the new parts die with this scope and m_parts keeps
    // what it held.
    if (!opened) {
        return CameraCaptureError::window(-2, QStringLiteral("No camera device was found."));
    }
    if (parts->cameraError() != QCamera::NoError) {
        return cameraError(parts->cameraError(), parts->cameraErrorString());
    }
    if (reported && reported->domain == QLatin1String("QCamera")) {
        return reported;
    }
    if (!parts->isCameraAvailable()) {
        return CameraCaptureError::window(-3, QStringLiteral("Unable to connect to the camera input."));
    }
    if (!parts->isImageCaptureAvailable()) {
        return CameraCaptureError::window(-4, QStringLiteral("Unable to configure photo output."));
    }
    if (reported) {
        return reported;
    }
    connect(parts.get(), &CameraSessionParts::previewFrameChanged, this,
            &CameraCaptureBackend::previewFrameChanged);
    connect(parts.get(), &CameraSessionParts::imageCaptured, this,
            [this](int, const QImage& photo) { Q_EMIT photoCaptured(photo); });
    connect(parts.get(), &CameraSessionParts::readyForCaptureChanged, this,
            &CameraCaptureBackend::readyForCaptureChanged);
    // Replacing m_parts destroys any earlier parts, and their connections end with them.
    m_parts = std::move(parts);
    return std::nullopt;
}

void QtCameraCaptureBackend::onCameraError(QCamera::Error error, const QString& text) {
    if (error == QCamera::NoError) {
        return;
    }
    Logger::error(kTag + QStringLiteral("Camera error: ") + text);
    // While configuring, the first error of either kind is kept for configureSession and nothing
    // is emitted.
    if (m_configuring) {
        if (!m_setupError) {
            m_setupError = cameraError(error, text);
        }
        return;
    }
    // A busy device, a device without access or one unplugged: the capture cannot go on.
    Q_EMIT captureFailed(cameraError(error, text));
}

void QtCameraCaptureBackend::onCaptureError(int id, QImageCapture::Error error, const QString& text) {
    if (error == QImageCapture::NoError) {
        return;
    }
    if (m_configuring) {
        if (!m_setupError) {
            m_setupError = captureError(error, text);
        }
        return;
    }
    if (id < 0 && error == QImageCapture::NotReadyError) {
        // A press the camera refused: the photo asked for before (if any) is still coming.
        Logger::debug(kTag + QStringLiteral("Capture refused: ") + text);
        return;
    }
    Logger::error(kTag + QStringLiteral("Capture error: ") + text);
    Q_EMIT captureFailed(captureError(error, text));
}

void QtCameraCaptureBackend::startSession() {
    // Queued, so the caller (showing the window) is never held up by the pipeline.
    QTimer::singleShot(0, this, [this] {
        // The state is checked when the queued call runs, not when it is queued, so a start
        // followed by a stop in one turn ends stopped. Because the call is bound to this, it is
        // dropped if the backend is destroyed first.
        if (m_parts && !m_parts->isActive()) {
            m_parts->start();
        }
    });
}

void QtCameraCaptureBackend::stopSession() {
    QTimer::singleShot(0, this, [this] {
        if (m_parts && m_parts->isActive()) {
            m_parts->stop();
        }
    });
}

bool QtCameraCaptureBackend::isReadyForCapture() const {
    return m_parts && m_parts->isReadyForCapture();
}

void QtCameraCaptureBackend::capturePhoto() {
    // Without configured parts the press fails at once, unlike a camera that is not ready, which
    // ignores the press.
    if (!m_parts) {
        Q_EMIT captureFailed(
            captureError(QImageCapture::NotReadyError, QStringLiteral("The camera is not ready.")));
        return;
    }
    if (!m_parts->isReadyForCapture()) {
        // Not ready yet, or a photo is being taken: the press changes nothing.
        return;
    }
    // A capture that cannot start reports through captureErrorOccurred.
    m_parts->capture();
}
