#pragma once

#include <QCoroTask>
#include <QString>

#include "features/home/domain/entities/downloader_entity.h"
#include "infrastructure/network/failure.h"

// Resolves a link into its media. Every operation answers a Failure or an entity and never
// throws; each posts the link to its own backend path.
class HomeRepository {
public:
    virtual ~HomeRepository() = default;

    virtual QCoro::Task<Result<DownloaderEntity>> downloadVideo(QString link) = 0;
    virtual QCoro::Task<Result<DownloaderEntity>> downloadTiktokVideo(QString link) = 0;
    virtual QCoro::Task<Result<DownloaderEntity>> downloadRedditVideo(QString link) = 0;
    virtual QCoro::Task<Result<DownloaderEntity>> downloadDailymotionVideo(QString link) = 0;
    virtual QCoro::Task<Result<DownloaderEntity>> downloadYoutubeVideo(QString link) = 0;
    virtual QCoro::Task<Result<DownloaderEntity>> downloadThreadsVideo(QString link) = 0;
    virtual QCoro::Task<Result<DownloaderEntity>> downloadPornhubVideo(QString link) = 0;
    virtual QCoro::Task<Result<DownloaderEntity>> downloadSoundcloudVideo(QString link) = 0;
    virtual QCoro::Task<Result<DownloaderEntity>> downloadInstagramVideo(QString link) = 0;
};
