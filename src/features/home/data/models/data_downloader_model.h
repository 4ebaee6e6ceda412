#pragma once

#include <QJsonObject>

#include "features/home/domain/entities/data_downloader_entity.h"

// The JSON form of one media item. fromJson throws JsonFormatError when a rule is broken.
struct DataDownloaderModel : DataDownloaderEntity {
    static DataDownloaderModel fromJson(const QJsonObject& json);
};
