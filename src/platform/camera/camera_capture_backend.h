#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// An error of the camera layer: the capture window's own errors carry a negative code of the
// "DesktopCameraWindowController" domain; errors of the capture framework or of writing the
// photo keep their own domain and text.
struct CameraCaptureError {
    static constexpr const char* kWindowDomain = "DesktopCameraWindowController";

    QString domain;
    int code = 0;
    QString message;  // the localized description

    static CameraCaptureError window(int code, QString message) {
        return {QString::fromLatin1(kWindowDomain), code, std::move(message)};
    }
    bool operator==(const CameraCaptureError&) const = default;
};

// The camera permission as the system reports it.
enum class CameraAuthorizationStatus { notDetermined, restricted, denied, authorized, unknown };

// Asks whether the app may use the camera. On Linux there is no such prompt (always
// authorised); the other states stay reachable for other systems and tests.
class CameraAccess {
public:
    virtual ~CameraAccess() = default;
    virtual CameraAuthorizationStatus authorizationStatus() const = 0;
    // The answer may come on any thread; the caller hands it to its own.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
};

// One capture session: the system's default video input with a photo output and a live
// preview. Lives on the UI thread; the session's start and stop never block it.
class CameraCaptureBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the default video input and the photo output. Returns the error when it cannot:
    // -2 no device, -3 the input cannot be connected, -4 no photo output, or the
    // framework's own error for the camera input.
    virtual std::optional<CameraCaptureError> configureSession() = 0;
    // Asynchronous; each does nothing when the session is already in that state.
    virtual void startSession() = 0;
    virtual void stopSession() = 0;
    // Whether the camera takes a photo now: not before the camera runs, nor while the photo
    // asked for last is being taken.
    virtual bool isReadyForCapture() const = 0;
    // Asks for one new photo; answered by photoCaptured or captureFailed. While the camera is
    // not ready for capture, a press changes nothing.
    virtual void capturePhoto() = 0;

Q_SIGNALS:
    // On the UI thread.
    void previewFrameChanged(const QImage& frame);
    void readyForCaptureChanged(bool ready);
    void photoCaptured(const QImage& photo);
    // A photo that could not be taken, or the camera failing after the set-up (a busy device,
    // one without access or unplugged): either ends the capture.
    void captureFailed(const CameraCaptureError& error);
};

// Makes a new capture session for each capture.
using CameraCaptureBackendFactory = std::function<std::unique_ptr<CameraCaptureBackend>()>;

Q_DECLARE_METATYPE(CameraCaptureError)
