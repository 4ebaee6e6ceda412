/*
 * Turns a link into a DownloaderEntity by posting {"url": link} through the shared HttpTransport
 * and parsing the JSON reply. Each public operation only picks a path and hands off to fetchVideo,
 * so all nine share one request, one error rule and one parse. A failed request throws the
 * client's own error value unchanged. A reply that is not a JSON object, or whose object breaks
 * DownloaderModel's rules, becomes ServerException.
 */
#include "features/home/data/datasources/home_remote_datasource_impl.h"

#include <QJsonObject>

#include "features/home/data/models/downloader_model.h"
#include "infrastructure/network/server_exception.h"

namespace {
// Builds the one-key request body: link "a" gives {"url":"a"}. An empty link is still sent, as an
// empty string.
QJsonObject linkBody(const QString& link) {
    return QJsonObject{{QStringLiteral("url"), link}};
}
}  // namespace

// path and link are taken by value so the coroutine frame owns them across the co_await, whatever
// happens to the caller's strings meanwhile.
QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::fetchVideo(QString path, QString link) {
    HttpResult result = co_await m_client->post(path, linkBody(link));
    if (!result) {
        // The transport's error is moved out of the failed result and thrown, so the repository's
        // catch can classify it by kind.
        throw std::move(result.error());
    }
    if (!result->json.isObject()) {
        throw ServerException();
    }
    // Any exception from parsing, of whatever type, is replaced by ServerException, so callers see
    // one type for a malformed body.
    try {
        co_return DownloaderModel::fromJson(result->json.toObject());
    } catch (...) {
        throw ServerException();
    }
}

QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::downloadVideo(QString link) {
    return fetchVideo(QStringLiteral("/downloader"), std::move(link));
}
QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::downloadTiktokVideo(QString link) {
    return fetchVideo(QStringLiteral("/tiktok/download"), std::move(link));
}
QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::downloadRedditVideo(QString link) {
    return fetchVideo(QStringLiteral("/reddit/download"), std::move(link));
}
QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::downloadDailymotionVideo(QString link) {
    return fetchVideo(QStringLiteral("/dailymotion/download"), std::move(link));
}
QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::downloadYoutubeVideo(QString link) {
    return fetchVideo(QStringLiteral("/youtube"), std::move(link));
}
QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::downloadThreadsVideo(QString link) {
    return fetchVideo(QStringLiteral("/threads/download"), std::move(link));
}
QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::downloadPornhubVideo(QString link) {
    return fetchVideo(QStringLiteral("/pornhub/download"), std::move(link));
}
QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::downloadSoundcloudVideo(QString link) {
    return fetchVideo(QStringLiteral("/soundcloud/download"), std::move(link));
}
QCoro::Task<DownloaderEntity> HomeRemoteDatasourceImpl::downloadInstagramVideo(QString link) {
    return fetchVideo(QStringLiteral("/instagram/download"), std::move(link));
}
