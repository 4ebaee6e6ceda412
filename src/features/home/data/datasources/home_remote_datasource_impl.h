#pragma once

#include <memory>

#include "features/home/data/datasources/home_remote_datasource.h"
#include "platform/network/http_transport.h"

// The backend resolution API: POST {"url": link} to the operation's path under the client's
// base URL ("/downloader" for any site, "/youtube", "/<site>/download" for the others).
class HomeRemoteDatasourceImpl : public HomeRemoteDatasource {
public:
    explicit HomeRemoteDatasourceImpl(std::shared_ptr<HttpTransport> client) : m_client(std::move(client)) {}

    QCoro::Task<DownloaderEntity> downloadVideo(QString link) override;
    QCoro::Task<DownloaderEntity> downloadTiktokVideo(QString link) override;
    QCoro::Task<DownloaderEntity> downloadRedditVideo(QString link) override;
    QCoro::Task<DownloaderEntity> downloadDailymotionVideo(QString link) override;
    QCoro::Task<DownloaderEntity> downloadYoutubeVideo(QString link) override;
    QCoro::Task<DownloaderEntity> downloadThreadsVideo(QString link) override;
    QCoro::Task<DownloaderEntity> downloadPornhubVideo(QString link) override;
    QCoro::Task<DownloaderEntity> downloadSoundcloudVideo(QString link) override;
    QCoro::Task<DownloaderEntity> downloadInstagramVideo(QString link) override;

private:
    QCoro::Task<DownloaderEntity> fetchVideo(QString path, QString link);

    std::shared_ptr<HttpTransport> m_client;
};
