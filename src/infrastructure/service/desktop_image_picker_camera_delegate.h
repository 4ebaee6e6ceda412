#pragma once

#include "platform/channel/method_channel.h"
#include "platform/image_picker/image_picker.h"

// The image picker's camera on the desktop: asks the host over "vanekit/desktop_camera" to
// take one photo. The host's errors reach the caller unchanged.
class DesktopImagePickerCameraDelegate : public ImagePickerCameraDelegate {
public:
    static constexpr auto kChannelName = "vanekit/desktop_camera";

    // Without a messenger the engine's default one is used.
    explicit DesktopImagePickerCameraDelegate(BinaryMessenger* messenger = nullptr);

    // Gives the desktop image picker a delegate, once per process; does nothing on another
    // picker implementation (a later call looks again).
    static void install();
    static bool isInstalled();
    // Forgets the installation (tests).
    static void resetInstalled();

    // Always asks for the rear camera. A path answers the photo; nothing or "" means the user
    // cancelled.
    QCoro::Task<std::optional<PickedFile>> takePhoto(CameraDelegateOptions options) override;

private:
    MethodChannel m_channel;
};
