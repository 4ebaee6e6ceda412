/*
 * Gives the desktop image picker a camera that asks the host, over a method channel, to capture
 * one photo. A process-wide flag records whether install succeeded, and resetInstalled clears it.
 */
#include "infrastructure/service/desktop_image_picker_camera_delegate.h"

#include "platform/core/app_exception.h"

namespace {
bool& installed() {
    // A function-local static, created on first use and shared by install, isInstalled and
    // resetInstalled.
    static bool flag = false;
    return flag;
}
}  // namespace

DesktopImagePickerCameraDelegate::DesktopImagePickerCameraDelegate(BinaryMessenger* messenger)
    : m_channel(QString::fromLatin1(kChannelName), messenger) {}

void DesktopImagePickerCameraDelegate::install() {
    if (installed()) {
        return;
    }
    if (auto* desktop = dynamic_cast<DesktopImagePicker*>(&ImagePickerPlatform::instance())) {
        desktop->setCameraDelegate(std::make_shared<DesktopImagePickerCameraDelegate>());
        installed() = true;
    }
}

bool DesktopImagePickerCameraDelegate::isInstalled() {
    return installed();
}

void DesktopImagePickerCameraDelegate::resetInstalled() {
    installed() = false;
}

QCoro::Task<std::optional<PickedFile>> DesktopImagePickerCameraDelegate::takePhoto(CameraDelegateOptions) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("preferredCameraDevice"), QStringLiteral("rear"));
    const QString method = QStringLiteral("capturePhoto");
    const QVariant result = co_await m_channel.invokeMethod(method, arguments);
    if (result.isNull()) {
        co_return std::nullopt;
    }
    // A null answer was handled above; any other non-string answer, such as a number, throws
    // rather than being converted.
    if (result.typeId() != QMetaType::QString) {
        throw AppException(QStringLiteral("The camera answered something other than a file path."));
    }
    const QString path = result.toString();
    // An empty path is treated as a cancellation, the same as a null answer.
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    co_return PickedFile{path};
}
