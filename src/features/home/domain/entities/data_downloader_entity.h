#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "features/home/domain/entities/carousel_entity.h"

// One resolved media item. Every field may be absent. Media URLs come from the backend as
// sent: callers that fetch or play one check it with isFetchableUrl first.
struct DataDownloaderEntity {
    std::optional<QString> id;
    std::optional<QString> bestUrl;
    std::optional<QString> proxyUrl;  // absolute, or relative to the API base URL
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> thumbnail;
    std::optional<qint64> duration;  // whole seconds
    std::optional<QString> uploaderId;
    std::optional<QString> uploader;
    std::optional<QString> channel;
    std::optional<QString> channelId;
    std::optional<qint64> viewCount;
    std::optional<qint64> likeCount;
    std::optional<QString> uploadDate;
    std::optional<QString> webpageUrl;
    std::optional<QString> extractor;
    std::optional<QList<CarouselEntity>> carousel;  // absent, or a list (possibly empty)

    // Beyond these a length or a count is no real item's: it reads as absent (unknown).
    static constexpr qint64 maxDurationSeconds = 7 * 24 * 3600;
    static constexpr qint64 maxCount = 1'000'000'000'000;

    bool operator==(const DataDownloaderEntity&) const = default;
    QString toString() const;
    // Whether anything can be downloaded: a best URL of the item or of a carousel entry.
    bool hasMedia() const;
};
