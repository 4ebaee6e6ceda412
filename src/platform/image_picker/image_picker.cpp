/*
 * Keeps one process-wide picker in a lazily filled static shared pointer, and implements the
 * desktop picker, which sends camera requests to a camera delegate and gallery requests to a file
 * chooser. instance() creates a DesktopImagePicker on first use unless setInstance has installed
 * another; setInstance(nullptr) makes the next call create a fresh desktop picker.
 */
#include "platform/image_picker/image_picker.h"

namespace {
std::shared_ptr<ImagePickerPlatform>& current() {
    static std::shared_ptr<ImagePickerPlatform> platform;
    return platform;
}
}  // namespace

ImagePickerException::ImagePickerException(QString code, QString message)
    : m_code(std::move(code)),
      m_message(std::move(message)),
      m_utf8((m_code + QStringLiteral(": ") + m_message).toUtf8()) {}

ImagePickerPlatform& ImagePickerPlatform::instance() {
    auto& platform = current();
    if (!platform) {
        platform = std::make_shared<DesktopImagePicker>();
    }
    return *platform;
}

void ImagePickerPlatform::setInstance(std::shared_ptr<ImagePickerPlatform> platform) {
    current() = std::move(platform);
}

QCoro::Task<std::optional<PickedFile>> DesktopImagePicker::pickImage(ImageSource source,
                                                                     CameraDevice preferredCameraDevice) {
    if (source == ImageSource::camera) {
        const auto delegate = m_cameraDelegate;  // kept alive across the wait
        if (!delegate) {
            // Thrown inside the coroutine, so it reaches the caller when the task is awaited.
            throw ImagePickerException(
                QStringLiteral("no_camera_delegate"),
                QStringLiteral("This platform has no camera: a camera delegate is required to take photos."));
        }
        co_return co_await delegate->takePhoto(CameraDelegateOptions{preferredCameraDevice});
    }
    // Copied like the delegate, so a chooser replaced during the wait stays alive until its dialog
    // returns.
    const auto chooser = m_fileChooser;
    if (!chooser) {
        throw ImagePickerException(QStringLiteral("no_file_chooser"),
                                   QStringLiteral("No image file chooser has been set up."));
    }
    co_return co_await chooser->chooseImageFile();
}
