#pragma once

#include <QCoroTask>
#include <QString>

#include "features/home/domain/entities/downloader_entity.h"

// Posts a link to the backend and decodes the reply. Each operation answers the entity, or
// throws the client's HttpError (with its kind, request and reply) or a ServerException.
class HomeRemoteDatasource {
public:
    virtual ~HomeRemoteDatasource() = default;

    virtual QCoro::Task<DownloaderEntity> downloadVideo(QString link) = 0;
    virtual QCoro::Task<DownloaderEntity> downloadTiktokVideo(QString link) = 0;
    virtual QCoro::Task<DownloaderEntity> downloadRedditVideo(QString link) = 0;
    virtual QCoro::Task<DownloaderEntity> downloadDailymotionVideo(QString link) = 0;
    virtual QCoro::Task<DownloaderEntity> downloadYoutubeVideo(QString link) = 0;
    virtual QCoro::Task<DownloaderEntity> downloadThreadsVideo(QString link) = 0;
    virtual QCoro::Task<DownloaderEntity> downloadPornhubVideo(QString link) = 0;
    virtual QCoro::Task<DownloaderEntity> downloadSoundcloudVideo(QString link) = 0;
    virtual QCoro::Task<DownloaderEntity> downloadInstagramVideo(QString link) = 0;
};
