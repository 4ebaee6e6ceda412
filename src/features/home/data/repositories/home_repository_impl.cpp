/*
 * Wraps every datasource call so it yields FailureOr instead of throwing. handleRequest runs the
 * call and returns its entity on success. It maps a caught HttpError through mapHttpError and
 * turns any other exception into NetworkFailure. The nine public operations differ only in the
 * datasource method their lambda picks.
 */
#include "features/home/data/repositories/home_repository_impl.h"

#include "infrastructure/network/json_reader.h"

Failure HomeRepositoryImpl::mapHttpError(const HttpError& error) {
    switch (error.kind) {
        case HttpErrorKind::ConnectionTimeout:
        case HttpErrorKind::SendTimeout:
        case HttpErrorKind::ReceiveTimeout:
            return TimeoutFailure();
        case HttpErrorKind::BadResponse: {
            // Any status from 500 up counts as a timeout (503 gives TimeoutFailure), and this is
            // checked before the body is looked at.
            if (error.statusCode() >= 500) {
                return TimeoutFailure();
            }
            // Below 500, an object body is read as a ServerFailure. A body that
            // ServerFailure::fromJson rejects, or a missing or non-object body, falls back to
            // NetworkFailure.
            if (error.response && error.response->json.isObject()) {
                try {
                    return ServerFailure::fromJson(error.response->json.toObject());
                } catch (const JsonFormatError&) {
                    return NetworkFailure();
                }
            }
            return NetworkFailure();
        }
        case HttpErrorKind::BadCertificate:
        case HttpErrorKind::Cancelled:
        case HttpErrorKind::ConnectionError:
        case HttpErrorKind::Unknown:
            return NetworkFailure();
    }
    // Reached only for a kind value outside the listed enumerators.
    return NetworkFailure();
}

QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::handleRequest(DatasourceCall call) {
    // The failure is kept and returned after the try, so both catch paths share one exit. It is
    // always set by the time that exit runs, since a successful call has already returned.
    std::optional<Failure> failure;
    try {
        co_return co_await call(*m_datasource);
    } catch (const HttpError& error) {
        failure = mapHttpError(error);
    } catch (...) {
        // Any exception other than HttpError, such as one thrown by parsing, becomes
        // NetworkFailure.
        failure = NetworkFailure();
    }
    co_return std::unexpected(*failure);
}

QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::downloadVideo(QString link) {
    // The lambda captures link by value, so the string lives in the std::function handed to
    // handleRequest.
    return handleRequest([link](HomeRemoteDatasource& d) { return d.downloadVideo(link); });
}
QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::downloadTiktokVideo(QString link) {
    return handleRequest([link](HomeRemoteDatasource& d) { return d.downloadTiktokVideo(link); });
}
QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::downloadRedditVideo(QString link) {
    return handleRequest([link](HomeRemoteDatasource& d) { return d.downloadRedditVideo(link); });
}
QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::downloadDailymotionVideo(QString link) {
    return handleRequest([link](HomeRemoteDatasource& d) { return d.downloadDailymotionVideo(link); });
}
QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::downloadYoutubeVideo(QString link) {
    return handleRequest([link](HomeRemoteDatasource& d) { return d.downloadYoutubeVideo(link); });
}
QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::downloadThreadsVideo(QString link) {
    return handleRequest([link](HomeRemoteDatasource& d) { return d.downloadThreadsVideo(link); });
}
QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::downloadPornhubVideo(QString link) {
    return handleRequest([link](HomeRemoteDatasource& d) { return d.downloadPornhubVideo(link); });
}
QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::downloadSoundcloudVideo(QString link) {
    return handleRequest([link](HomeRemoteDatasource& d) { return d.downloadSoundcloudVideo(link); });
}
QCoro::Task<FailureOr<DownloaderEntity>> HomeRepositoryImpl::downloadInstagramVideo(QString link) {
    return handleRequest([link](HomeRemoteDatasource& d) { return d.downloadInstagramVideo(link); });
}
