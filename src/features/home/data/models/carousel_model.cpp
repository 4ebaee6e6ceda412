/*
 * Builds a CarouselModel from one carousel JSON object through JsonReader. id and best_url must be
 * present; every other key may be absent.
 */
#include "features/home/data/models/carousel_model.h"

#include "features/home/domain/entities/data_downloader_entity.h"
#include "infrastructure/network/json_reader.h"

CarouselModel CarouselModel::fromJson(const QJsonObject& json) {
    const JsonReader read(json);
    CarouselModel model;
    model.id = read.requiredString(QStringLiteral("id"));
    model.title = read.optionalString(QStringLiteral("title"));
    model.description = read.optionalString(QStringLiteral("description"));
    model.thumbnail = read.optionalString(QStringLiteral("thumbnail"));
    // Duration is read as a double, so a fractional length like 12.5 survives. It is bounded by
    // the parent item's limit of 7*24*3600 = 604,800 seconds.
    model.duration = read.optionalDoubleWithin(QStringLiteral("duration"),
                                               static_cast<double>(DataDownloaderEntity::maxDurationSeconds));
    // Width and height are bounded by maxDimension (100,000).
    model.width = read.optionalIntWithin(QStringLiteral("width"), maxDimension);
    model.height = read.optionalIntWithin(QStringLiteral("height"), maxDimension);
    model.bestUrl = read.requiredString(QStringLiteral("best_url"));
    return model;
}
