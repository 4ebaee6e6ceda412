/*
 * Serves the camera channel's capturePhoto calls one at a time. handle() keeps the caller's
 * MethodResult in m_pendingResult, then requestCameraAccessAndPresent() checks the permission,
 * asking for it when it is undecided. presentCameraWindow() then builds a
 * DesktopCameraWindowController with a fresh dialog and capture session. The controller reports
 * one outcome through its completion callback to onCaptureFinished(), which hands the controller
 * to deleteLater and answers. Early endings go through finish(), which answers only while a call
 * is pending, so no call is answered twice.
 */
#include "desktop_camera_bridge.h"

#include <QCoreApplication>

#include "desktop_camera_window_controller.h"

DesktopCameraBridge::DesktopCameraBridge(QWidget* parentWindow, Services services, QObject* parent)
    : QObject(parent), m_parentWindow(parentWindow), m_services(std::move(services)) {}

DesktopCameraBridge::~DesktopCameraBridge() = default;

void DesktopCameraBridge::attachTo(MethodChannel& channel) {
    channel.setMethodCallHandler(
        [bridge = QPointer<DesktopCameraBridge>(this)](const MethodCall& call, const MethodResult& result) {
            if (bridge) {
                bridge->handle(call, result);
            } else {
                result.notImplemented();
            }
        });
}

void DesktopCameraBridge::handle(const MethodCall& call, const MethodResult& result) {
    if (call.method != QLatin1String("capturePhoto")) {
        result.notImplemented();
        return;
    }
    if (m_pendingResult) {
        // The waiting call goes on undisturbed.
        result.error(QStringLiteral("capture_in_progress"),
                     QStringLiteral("A camera capture is already in progress."));
        return;
    }
    // Stored before the permission check, because every later path answers through this slot,
    // either via finish() or via onCaptureFinished().
    m_pendingResult = result;
    requestCameraAccessAndPresent();
}

void DesktopCameraBridge::requestCameraAccessAndPresent() {
    switch (m_services.access->authorizationStatus()) {
        case CameraAuthorizationStatus::restricted:
        case CameraAuthorizationStatus::denied:
            finish(QStringLiteral("camera_permission_denied"),
                   QStringLiteral("Camera access is not available for this app."));
            return;
        case CameraAuthorizationStatus::notDetermined: {
            // The answer may come on another thread: hand it to the UI thread before anything else.
            QPointer<DesktopCameraBridge> bridge(this);
            m_services.access->requestAccess([bridge](bool granted) {
                // Queued to the application object, so the lambda runs in that object's event loop
                // whichever thread calls back.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [bridge, granted] {
                        // The bridge may have been destroyed while the user was being asked; the
                        // answer is then ignored.
                        if (!bridge) {
                            return;
                        }
                        if (granted) {
                            bridge->presentCameraWindow();
                        } else {
                            bridge->finish(QStringLiteral("camera_permission_denied"),
                                           QStringLiteral("Camera access was denied."));
                        }
                    },
                    Qt::QueuedConnection);
            });
            return;
        }
        case CameraAuthorizationStatus::authorized:
            presentCameraWindow();
            return;
        // unknown, and any status not listed here, falls through to the camera_unavailable error
        // after the switch.
        case CameraAuthorizationStatus::unknown:
            break;
    }
    finish(QStringLiteral("camera_unavailable"), QStringLiteral("Camera authorization status is unknown."));
}

void DesktopCameraBridge::presentCameraWindow() {
    QWidget* parentWindow = m_parentWindow.data();
    if (!parentWindow) {
        finish(QStringLiteral("window_unavailable"),
               QStringLiteral("Unable to present the desktop camera window."));
        return;
    }
    auto controller = std::make_unique<DesktopCameraWindowController>(
        DesktopCameraWindowController::createWindow(parentWindow), m_services.createCaptureSession(),
        m_services.photoFolder());
    // Checked before any window shows (a machine without a camera ends here).
    if (const auto error = controller->configureSession()) {
        // The controller, with its never-shown dialog and its session, is destroyed before the
        // call is answered.
        controller.reset();
        finish(QStringLiteral("camera_setup_failed"), error->message);
        return;
    }
    controller->configureWindowLayout();
    m_cameraWindowController = std::move(controller);
    DesktopCameraWindowController* current = m_cameraWindowController.get();
    current->parentWindow = parentWindow;
    // Set before the window check below, so even that failure reaches onCaptureFinished() and
    // disposes of the controller. The QPointer drops outcomes reported after the bridge is gone.
    current->completion =
        [bridge = QPointer<DesktopCameraBridge>(this)](const DesktopCameraCaptureResult& result) {
            if (bridge) {
                bridge->onCaptureFinished(result);
            }
        };
    if (!current->window()) {
        current->complete(DesktopCameraCaptureResult::failure(
            CameraCaptureError::window(-1, QStringLiteral("Camera window is unavailable."))));
        return;
    }
    current->window()->show();
    current->startSession();
}

void DesktopCameraBridge::onCaptureFinished(const DesktopCameraCaptureResult& result) {
    // The controller is still on the stack that called us: let it go once that returns.
    if (m_cameraWindowController) {
        // release() empties m_cameraWindowController at once, so cameraWindowController() returns
        // null while the old controller waits for deletion.
        m_cameraWindowController.release()->deleteLater();
    }
    switch (result.kind) {
        case DesktopCameraCaptureResult::Kind::success:
            if (m_pendingResult) {
                // exchange() clears the pending slot before answering, so hasPendingResult() is
                // false and the next capturePhoto is accepted.
                std::exchange(m_pendingResult, std::nullopt)->success(result.path);
            }
            break;
        case DesktopCameraCaptureResult::Kind::failure:
            finish(QStringLiteral("camera_capture_failed"), result.error.message);
            break;
        case DesktopCameraCaptureResult::Kind::cancelled:
            if (m_pendingResult) {
                // A cancel is not an error: the call succeeds with a null value.
                std::exchange(m_pendingResult, std::nullopt)->success(QVariant());
            }
            break;
    }
}

void DesktopCameraBridge::finish(const QString& code, const QString& message) {
    // Does nothing when no call is pending, so reaching finish() twice answers at most once.
    if (auto pending = std::exchange(m_pendingResult, std::nullopt)) {
        pending->error(code, message);
    }
}
