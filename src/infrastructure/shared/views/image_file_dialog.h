#pragma once

#include "platform/image_picker/image_picker.h"

// The image picker's gallery on the desktop: a file dialog, modal to the active window and
// filtered to image files. Opened without a nested event loop.
class ImageFileDialog : public ImageFileChooser {
public:
    QCoro::Task<std::optional<PickedFile>> chooseImageFile() override;

    // The dialog's name filter.
    static QString imageFilter();
};
