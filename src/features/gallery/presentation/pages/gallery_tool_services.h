#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/media_file_picker.h"

class FFmpegRunner;
class ShareService;

// What the home screen's gallery tool flow uses, handed in where the app wires its views.
struct GalleryToolServices {
    FFmpegRunner* runner = nullptr;
    std::shared_ptr<MediaFilePicker> filePicker;
    ShareService* share = nullptr;
    // Whether saving into the download folder is allowed.
    std::function<QCoro::Task<bool>()> storagePermission;
    // The download folder.
    std::function<QCoro::Task<QString>()> storagePath;

    bool isComplete() const { return runner && filePicker && share && storagePermission && storagePath; }
};
