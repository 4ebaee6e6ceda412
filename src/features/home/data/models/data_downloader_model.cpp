/*
 * Builds a DataDownloaderModel from one media-item object. Every key is optional, so an empty
 * object yields a model with all fields absent.
 */
#include "features/home/data/models/data_downloader_model.h"

#include "features/home/data/models/carousel_model.h"
#include "infrastructure/network/json_reader.h"

DataDownloaderModel DataDownloaderModel::fromJson(const QJsonObject& json) {
    const JsonReader read(json);
    DataDownloaderModel model;
    model.id = read.optionalString(QStringLiteral("id"));
    model.bestUrl = read.optionalString(QStringLiteral("best_url"));
    model.proxyUrl = read.optionalString(QStringLiteral("proxy_url"));
    model.title = read.optionalString(QStringLiteral("title"));
    model.description = read.optionalString(QStringLiteral("description"));
    model.thumbnail = read.optionalString(QStringLiteral("thumbnail"));
    // Unlike a carousel entry's, this duration is read as an integer, bounded by
    // maxDurationSeconds (604,800).
    model.duration = read.optionalIntWithin(QStringLiteral("duration"), maxDurationSeconds);
    model.uploaderId = read.optionalString(QStringLiteral("uploader_id"));
    model.uploader = read.optionalString(QStringLiteral("uploader"));
    model.channel = read.optionalString(QStringLiteral("channel"));
    model.channelId = read.optionalString(QStringLiteral("channel_id"));
    // Both counts share the bound maxCount, 10^12.
    model.viewCount = read.optionalIntWithin(QStringLiteral("view_count"), maxCount);
    model.likeCount = read.optionalIntWithin(QStringLiteral("like_count"), maxCount);
    model.uploadDate = read.optionalString(QStringLiteral("upload_date"));
    model.webpageUrl = read.optionalString(QStringLiteral("webpage_url"));
    model.extractor = read.optionalString(QStringLiteral("extractor"));
    // The carousel stays absent when the key is missing, while an empty array gives an empty list;
    // the entity keeps the two apart. One bad entry throws from CarouselModel::fromJson and fails
    // the whole item, because nothing here catches it.
    if (const auto items = read.optionalObjectList(QStringLiteral("carousel"))) {
        QList<CarouselEntity> carousel;
        // Reserving the known size avoids regrowth while appending.
        carousel.reserve(items->size());
        for (const QJsonObject& item : *items) {
            carousel.append(CarouselModel::fromJson(item));
        }
        model.carousel = std::move(carousel);
    }
    return model;
}
