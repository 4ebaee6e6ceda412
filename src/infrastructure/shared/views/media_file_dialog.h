#pragma once

#include "platform/desktop/media_file_picker.h"

// The desktop's file-open dialog for one media file, modal to the active window, opened
// without a nested event loop.
class MediaFileDialog : public MediaFilePicker {
public:
    QCoro::Task<std::optional<QString>> pickMediaFile(QStringList extensions) override;
    // "Media (*.mp4 *.avi ...)" for the extensions.
    static QString filterFor(const QStringList& extensions);
};
