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

    virtual QCoro::Task<FailureOr<DownloaderEntity>> downloadVideo(QString link) = 0;
    virtual QCoro::Task<FailureOr<DownloaderEntity>> downloadTiktokVideo(QString link) = 0;
    virtual QCoro::Task<FailureOr<DownloaderEntity>> downloadRedditVideo(QString link) = 0;
    virtual QCoro::Task<FailureOr<DownloaderEntity>> downloadDailymotionVideo(QString link) = 0;
    virtual QCoro::Task<FailureOr<DownloaderEntity>> downloadYoutubeVideo(QString link) = 0;
    virtual QCoro::Task<FailureOr<DownloaderEntity>> downloadThreadsVideo(QString link) = 0;
    virtual QCoro::Task<FailureOr<DownloaderEntity>> downloadPornhubVideo(QString link) = 0;
    virtual QCoro::Task<FailureOr<DownloaderEntity>> downloadSoundcloudVideo(QString link) = 0;
    virtual QCoro::Task<FailureOr<DownloaderEntity>> downloadInstagramVideo(QString link) = 0;
};
