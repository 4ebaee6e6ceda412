/*
 * Parses the backend's top-level reply. message, status and data are all required, and data is
 * handed to DataDownloaderModel.
 */
#include "features/home/data/models/downloader_model.h"

#include "features/home/data/models/data_downloader_model.h"
#include "infrastructure/network/json_reader.h"

DownloaderModel DownloaderModel::fromJson(const QJsonObject& json) {
    const JsonReader read(json);
    DownloaderModel model;
    model.message = read.requiredString(QStringLiteral("message"));
    model.status = read.requiredInt(QStringLiteral("status"));
    // A data object that breaks any item rule throws and fails the whole reply.
    model.data = DataDownloaderModel::fromJson(read.requiredObject(QStringLiteral("data")));
    return model;
}
