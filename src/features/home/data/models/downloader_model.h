#pragma once

#include <QJsonObject>

#include "features/home/domain/entities/downloader_entity.h"

// The JSON form of the backend's reply. fromJson throws JsonFormatError when a rule is broken;
// unknown keys are ignored.
struct DownloaderModel : DownloaderEntity {
    static DownloaderModel fromJson(const QJsonObject& json);
};
