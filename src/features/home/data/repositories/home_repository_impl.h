/*
 * Declares the repository that turns datasource exceptions into Failure values. It holds one
 * shared datasource and routes each operation through handleRequest.
 */
#pragma once

#include <functional>
#include <memory>

#include "features/home/data/datasources/home_remote_datasource.h"
#include "features/home/domain/repositories/home_repository.h"
#include "platform/network/http_error.h"

// Runs the data source and turns every failure into a Failure value: time-outs and server
// errors (500 and above) into TimeoutFailure, an error reply's "message" into ServerFailure,
// everything else into NetworkFailure.
class HomeRepositoryImpl : public HomeRepository {
public:
    explicit HomeRepositoryImpl(std::shared_ptr<HomeRemoteDatasource> datasource)
        : m_datasource(std::move(datasource)) {}

    QCoro::Task<FailureOr<DownloaderEntity>> downloadVideo(QString link) override;
    QCoro::Task<FailureOr<DownloaderEntity>> downloadTiktokVideo(QString link) override;
    QCoro::Task<FailureOr<DownloaderEntity>> downloadRedditVideo(QString link) override;
    QCoro::Task<FailureOr<DownloaderEntity>> downloadDailymotionVideo(QString link) override;
    QCoro::Task<FailureOr<DownloaderEntity>> downloadYoutubeVideo(QString link) override;
    QCoro::Task<FailureOr<DownloaderEntity>> downloadThreadsVideo(QString link) override;
    QCoro::Task<FailureOr<DownloaderEntity>> downloadPornhubVideo(QString link) override;
    QCoro::Task<FailureOr<DownloaderEntity>> downloadSoundcloudVideo(QString link) override;
    QCoro::Task<FailureOr<DownloaderEntity>> downloadInstagramVideo(QString link) override;

    // Public and static, so the mapping can be used without a repository: status 502 gives
    // TimeoutFailure, and a 404 with an object body gives ServerFailure.
    static Failure mapHttpError(const HttpError& error);

private:
    using DatasourceCall = std::function<QCoro::Task<DownloaderEntity>(HomeRemoteDatasource&)>;
    // Each operation passes a callable that picks one datasource method, and handleRequest invokes
    // it on *m_datasource.
    QCoro::Task<FailureOr<DownloaderEntity>> handleRequest(DatasourceCall call);

    // Must be non-null, because handleRequest dereferences it without a check.
    std::shared_ptr<HomeRemoteDatasource> m_datasource;
};
