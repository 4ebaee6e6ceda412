#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/camera/camera_capture_backend.h"

class QLabel;
class QPushButton;

// The one outcome of a capture: the written photo's path, a failure, or a cancel.
struct DesktopCameraCaptureResult {
    enum class Kind { success, failure, cancelled };

    Kind kind = Kind::cancelled;
    QString path;
    CameraCaptureError error;

    static DesktopCameraCaptureResult success(QString path) { return {Kind::success, std::move(path), {}}; }
    static DesktopCameraCaptureResult failure(CameraCaptureError error) {
        return {Kind::failure, {}, std::move(error)};
    }
    static DesktopCameraCaptureResult cancelled() { return {}; }
};

// The live camera picture: the latest frame filling a black rounded area, cropped to keep
// its aspect ratio.
class DesktopCameraPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit DesktopCameraPreviewView(QWidget* parent = nullptr);
    void setFrame(const QImage& frame);
    const QImage& frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
};

// One capture: owns the capture window and the capture session, shows the live preview with
// Capture and Cancel, writes the taken photo as "watermark_camera_<UUID>.jpg" into the photo
// folder and reports exactly one outcome. The window's close button and Escape cancel.
class DesktopCameraWindowController : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const DesktopCameraCaptureResult& result)>;

    static constexpr int kWindowWidth = 720;
    static constexpr int kWindowHeight = 560;
    static constexpr int kPreviewHeight = 380;

    // The window as the bridge builds it for each capture: 720 x 560, titled and closable,
    // "Capture Watermark", modal to its parent.
    static QDialog* createWindow(QWidget* parent);

    DesktopCameraWindowController(QDialog* window, std::unique_ptr<CameraCaptureBackend> backend,
                                  QString photoFolder, QObject* parent = nullptr);
    ~DesktopCameraWindowController() override;

    std::optional<CameraCaptureError> configureSession();
    void configureWindowLayout();
    void startSession();
    void stopSession();
    // The Capture button: each press asks for a new photo; while the camera is not ready for
    // capture a press changes nothing.
    void capturePhoto();
    // The Cancel button, the window's close button and Escape.
    void cancelCapture();
    // Ends the capture once; later calls change nothing.
    void complete(const DesktopCameraCaptureResult& result);

    QDialog* window() const { return m_window; }
    DesktopCameraPreviewView* previewView() const { return m_previewView.data(); }
    QPushButton* captureButton() const { return m_captureButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    bool hasCompleted() const { return m_hasCompleted; }

    QPointer<QWidget> parentWindow;
    Completion completion;

    // Writes one photo as JPEG, atomically, under a new name in the folder. Safe off the UI
    // thread.
    static DesktopCameraCaptureResult writePhoto(const QImage& photo, const QString& folder);

private:
    void onPhotoCaptured(const QImage& photo);

    std::unique_ptr<CameraCaptureBackend> m_captureSession;
    QPointer<QDialog> m_window;
    QPointer<DesktopCameraPreviewView> m_previewView;
    QPushButton* m_captureButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QString m_photoFolder;
    bool m_hasCompleted = false;
};
