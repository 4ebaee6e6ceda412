#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

enum class ImageSource { camera, gallery };
enum class CameraDevice { rear, front };

// A file the picker handed over; the caller owns it.
struct PickedFile {
    QString path;
};

struct CameraDelegateOptions {
    CameraDevice preferredCameraDevice = CameraDevice::rear;
};

// Takes photos for the picker where the platform has no camera of its own.
class ImagePickerCameraDelegate {
public:
    virtual ~ImagePickerCameraDelegate() = default;
    // Nothing when the user cancelled.
    virtual QCoro::Task<std::optional<PickedFile>> takePhoto(CameraDelegateOptions options) = 0;
};

// Lets the user choose an image file (the UI layer's file dialog).
class ImageFileChooser {
public:
    virtual ~ImageFileChooser() = default;
    // Nothing when the user cancelled.
    virtual QCoro::Task<std::optional<PickedFile>> chooseImageFile() = 0;
};

// The picker's own failures (no camera delegate, no file chooser).
class ImagePickerException : public std::exception {
public:
    ImagePickerException(QString code, QString message);
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_code;
    QString m_message;
    QByteArray m_utf8;
};

// The image picker's platform implementation. One process-wide instance.
class ImagePickerPlatform {
public:
    virtual ~ImagePickerPlatform() = default;
    // Nothing when the user cancelled. Errors of the source reach the caller unchanged.
    virtual QCoro::Task<std::optional<PickedFile>> pickImage(ImageSource source,
                                                             CameraDevice preferredCameraDevice) = 0;

    // The desktop implementation until another is installed.
    static ImagePickerPlatform& instance();
    static void setInstance(std::shared_ptr<ImagePickerPlatform> platform);
};

// The desktop implementation: the gallery is an image file chooser, the camera is whatever
// delegate has been given; without one a camera request fails.
class DesktopImagePicker : public ImagePickerPlatform {
public:
    QCoro::Task<std::optional<PickedFile>> pickImage(ImageSource source,
                                                     CameraDevice preferredCameraDevice) override;

    void setCameraDelegate(std::shared_ptr<ImagePickerCameraDelegate> delegate) {
        m_cameraDelegate = std::move(delegate);
    }
    const std::shared_ptr<ImagePickerCameraDelegate>& cameraDelegate() const { return m_cameraDelegate; }
    void setFileChooser(std::shared_ptr<ImageFileChooser> chooser) { m_fileChooser = std::move(chooser); }
    const std::shared_ptr<ImageFileChooser>& fileChooser() const { return m_fileChooser; }

private:
    std::shared_ptr<ImagePickerCameraDelegate> m_cameraDelegate;
    std::shared_ptr<ImageFileChooser> m_fileChooser;
};
