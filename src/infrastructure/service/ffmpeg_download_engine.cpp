#include "infrastructure/service/ffmpeg_download_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/service/download_fetched_body.h"
#include "infrastructure/service/download_file_name.h"
#include "infrastructure/service/http_link.h"
#include "infrastructure/service/notification_service.h"
#include "infrastructure/service/storage_permission.h"
#include "infrastructure/service/youtube_source_session.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/clock.h"
#include "platform/core/data_folder_lock.h"
#include "platform/core/queued_future.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/file_system.h"
#include "platform/logging/logger.h"
#include "platform/network/http_client.h"
#include "platform/paths/app_paths.h"

namespace {
const QString kConnecting = QStringLiteral("Connecting...");
const QString kSwitching = QStringLiteral("Switching to backup stream...");
const QString kDownloading = QStringLiteral("Downloading...");

std::shared_ptr<FfmpegDownloadService>& current() {
    static std::shared_ptr<FfmpegDownloadService> service;
    return service;
}

QString orNull(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

QString titleOr(const DownloadHistoryModel& record, const QString& fallback) {
    return record.title ? *record.title : fallback;
}

int notificationId(const QString& id) {
    return NotificationService::notificationIdFor(id);
}

void removeFile(FileSystem& fileSystem, const QString& path) {
    if (QFileInfo::exists(path) && !fileSystem.remove(path)) {
        Logger::error(QStringLiteral("⚠️ [Download] Could not delete ") + path);
    }
}

void removeFile(const QString& path) {
    removeFile(FileSystem::instance(), path);
}

YoutubeHttpError toYoutubeError(const HttpError& error) {
    YoutubeHttpError converted;
    switch (error.kind) {
        case HttpErrorKind::ConnectionTimeout:
            converted.kind = YoutubeHttpError::Kind::connectionTimeout;
            break;
        case HttpErrorKind::SendTimeout:
            converted.kind = YoutubeHttpError::Kind::sendTimeout;
            break;
        case HttpErrorKind::ReceiveTimeout:
            converted.kind = YoutubeHttpError::Kind::receiveTimeout;
            break;
        case HttpErrorKind::BadCertificate:
            converted.kind = YoutubeHttpError::Kind::badCertificate;
            break;
        case HttpErrorKind::BadResponse:
            converted.kind = YoutubeHttpError::Kind::badResponse;
            break;
        case HttpErrorKind::Cancelled:
            converted.kind = YoutubeHttpError::Kind::cancelled;
            break;
        case HttpErrorKind::ConnectionError:
            converted.kind = YoutubeHttpError::Kind::connectionError;
            break;
        case HttpErrorKind::Unknown:
            converted.kind = YoutubeHttpError::Kind::unknown;
            break;
    }
    if (error.response && error.response->statusCode > 0) {
        converted.statusCode = error.response->statusCode;
    }
    converted.message = error.message;
    return converted;
}

// Logs an HTTP failure of the procedure; answers the reason text.
QString logHttpFailure(const HttpError& error) {
    const QString reason = YoutubeSourceSession::describeHttpError(toYoutubeError(error));
    Logger::error(QStringLiteral("❌ [_downloadFile] ") + error.message + QStringLiteral(" (kind: ") +
                      httpErrorKindName(error.kind) + QLatin1Char(')'),
                  error.stackTrace);
    Logger::debug(QStringLiteral("❌ [_downloadFile] Failure reason: ") + reason);
    if (error.response) {
        Logger::debug(QStringLiteral("❌ [_downloadFile] Response status: ") +
                      QString::number(error.response->statusCode));
        Logger::debug(QStringLiteral("❌ [_downloadFile] Response data: ") + error.response->dataText());
    }
    return reason;
}

// A success status whose body the transfer refused (a part nobody asked for, a compressed
// body): the server answered, but not with the media, as it does with a page or a picture.
bool answeredWithoutTheMedia(const HttpError& error) {
    return error.kind == HttpErrorKind::BadResponse && error.response && error.response->statusCode >= 200 &&
           error.response->statusCode < 300;
}

// What ended one attempt (the awaits of the handling cannot sit in a catch block).
struct AttemptFailure {
    std::optional<HttpError> http;
    QString text;   // any other error's text
    QString stack;  // where it was caught
};
}  // namespace

// Ends a job when its procedure leaves, however it leaves, and deletes what the download
// wrote besides its saved file: this runs whatever else failed (a full disk that also holds
// the database fails the status writes, and the space must still come back).
class FfmpegDownloadEngine::JobScope {
public:
    JobScope(FfmpegDownloadEngine* engine, std::shared_ptr<Job> job)
        : m_engine(engine), m_job(std::move(job)) {}
    ~JobScope() {
        removeWorkFiles(m_job->savePath);
        m_engine->endJob(m_job);
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    FfmpegDownloadEngine* m_engine;
    std::shared_ptr<Job> m_job;
};

FfmpegDownloadService& FfmpegDownloadService::instance() {
    auto& service = current();
    if (!service) {
        // Lives until the process ends.
        auto* engine = new FfmpegDownloadEngine();
        service = std::shared_ptr<FfmpegDownloadService>(engine, [](FfmpegDownloadService*) {});
    }
    return *service;
}

void FfmpegDownloadService::setInstance(std::shared_ptr<FfmpegDownloadService> service) {
    current() = std::move(service);
}

FfmpegDownloadEngine::FfmpegDownloadEngine(std::shared_ptr<HttpTransport> http) : m_http(std::move(http)) {
    if (!m_http) {
        m_http = std::make_shared<HttpClient>();
    }
}

FfmpegDownloadEngine::~FfmpegDownloadEngine() = default;

std::optional<DownloadProgress> FfmpegDownloadEngine::lastEvent(const QString& id) const {
    const auto it = m_lastEvents.constFind(id);
    if (it == m_lastEvents.cend()) {
        return std::nullopt;
    }
    return *it;
}

void FfmpegDownloadEngine::emitEvent(DownloadProgress event) {
    if (m_disposed) {
        return;
    }
    m_lastEvents.insert(event.downloadId, event);
    m_events.add(event);
}

std::shared_ptr<FfmpegDownloadEngine::Job> FfmpegDownloadEngine::beginJob(const QString& id,
                                                                          const QString& savePath) {
    auto job = std::make_shared<Job>();
    job->id = id;
    job->savePath = savePath;
    m_jobs.insert(id, job);
    return job;
}

void FfmpegDownloadEngine::endJob(const std::shared_ptr<Job>& job) {
    if (m_jobs.value(job->id) == job) {
        m_jobs.remove(job->id);
    }
}

QStringList FfmpegDownloadEngine::workFilesOf(const QString& savePath) {
    return {savePath + QStringLiteral(".temp"), FFmpegStagedOutput::stagingPathFor(savePath)};
}

void FfmpegDownloadEngine::removeWorkFiles(const QString& savePath) {
    if (savePath.isEmpty()) {
        return;
    }
    for (const QString& path : workFilesOf(savePath)) {
        removeFile(path);
    }
}

void FfmpegDownloadEngine::throwIfCancelled(const Job& job) {
    if (job.token.isCancelled()) {
        throw HttpError(HttpErrorKind::Cancelled, job.token.reason());
    }
}

QCoro::Task<DownloadHistoryModel> FfmpegDownloadEngine::startDownload(DownloadStartRequest request) {
    Logger::debug(QStringLiteral("📥 [Download] ========== START =========="));
    Logger::debug(QStringLiteral("📥 [Download] URL: ") + request.url);
    Logger::debug(QStringLiteral("📥 [Download] Format: ") + request.format);
    Logger::debug(QStringLiteral("📥 [Download] Title: ") + orNull(request.title));
    Logger::debug(QStringLiteral("📥 [Download] Duration: ") + QString::number(request.duration));
    Logger::debug(QStringLiteral("📥 [Download] ProxyType: ") + orNull(request.proxyType));
    Logger::debug(QStringLiteral("📥 [Download] Extractor: ") + orNull(request.extractor));
    Logger::debug(QStringLiteral("📥 [Download] Platform: macos"));
    Logger::debug(QStringLiteral("📥 [Download] Storage location: app"));

    const bool hasPermission = co_await resolveStoragePermission();
    Logger::debug(QStringLiteral("📥 [Download] Has permission: ") +
                  (hasPermission ? QStringLiteral("true") : QStringLiteral("false")));
    if (!hasPermission) {
        Logger::error(QStringLiteral("❌ [Download] Storage permission denied"));
        throw AppException(QStringLiteral("Izin storage dibutuhkan untuk memulai download."));
    }

    const QString saveDir = AppPaths::documentsDir();
    const QString fileName = generateDownloadFileName(request.title, request.format, Clock::nowMs());
    const QString savePath = saveDir + QLatin1Char('/') + fileName;
    Logger::debug(QStringLiteral("📥 [Download] Save dir: ") + saveDir);
    Logger::debug(QStringLiteral("📥 [Download] File name: ") + fileName);
    Logger::debug(QStringLiteral("📥 [Download] Full path: ") + savePath);

    const QString id = QString::number(Clock::nowMs());

    const QString storedUrl = request.youtubeSession ? request.youtubeSession->toStoredUrl()
                                                     : downloadStoredUrl(request.url, request.proxyType);
    Logger::debug(QStringLiteral("📥 [Download] Stored URL: ") + storedUrl);

    DownloadHistoryModel record;
    record.id = id;
    record.title = request.title;
    record.thumbnail = request.thumbnail;
    record.url = storedUrl;
    record.savePath = savePath;
    record.format = request.format;
    record.fileSize = 0;
    record.duration = request.duration;
    record.progress = 0;
    record.status = DownloadStatus::downloading;
    record.createdAt = Clock::now();
    record.updatedAt = Clock::now();
    record.extractor = request.extractor;
    co_await DownloadHistoryRepository::instance().insert(record);

    co_await NotificationService::instance().showDownloadProgress(notificationId(id), 0,
                                                                  titleOr(record, kDownloading));

    auto job = beginJob(id, savePath);
    spawn(downloadFile(record, job), QStringLiteral("Download"));

    Logger::debug(QStringLiteral("📥 [Download] Download started with id: ") + id);
    co_return record;
}

QCoro::Task<> FfmpegDownloadEngine::cancelDownload(QString id) {
    // Every download has its own token, so any running one can be cancelled, in its transfer
    // or in its processing.
    const auto job = m_jobs.value(id);
    if (job) {
        if (job->finishing) {
            co_return;  // too late: it is being marked completed or failed
        }
        job->token.cancel(QStringLiteral("User canceled"));
        if (job->ffmpegSession) {
            FFmpegRunner::instance().cancel(*job->ffmpegSession);
        }
    } else {
        // No procedure runs it here (left by an earlier run): only a record that still claims
        // to run changes.
        const std::optional<DownloadHistoryModel> record =
            co_await DownloadHistoryRepository::instance().getById(id);
        if (!record ||
            (record->status != DownloadStatus::downloading && record->status != DownloadStatus::pending)) {
            co_return;
        }
        if (m_jobs.contains(id)) {
            co_return;  // a retry started meanwhile
        }
        removeWorkFiles(record->savePath);
    }
    co_await DownloadHistoryRepository::instance().updateStatus(id, DownloadStatus::canceled);
}

QCoro::Task<> FfmpegDownloadEngine::resumeDownload(QString id) {
    if (m_jobs.contains(id)) {
        Logger::debug(QStringLiteral("📥 [Download] Retry ignored, still running: ") + id);
        co_return;
    }
    const std::optional<DownloadHistoryModel> found =
        co_await DownloadHistoryRepository::instance().getById(id);
    if (!found) {
        co_return;
    }
    if (m_jobs.contains(id)) {
        Logger::debug(QStringLiteral("📥 [Download] Retry ignored, still running: ") + id);
        co_return;
    }
    // The whole download again: it starts from nothing, not at the figure the failed run reached.
    DownloadHistoryModel record = *found;
    record.progress = 0;
    auto job = beginJob(id, record.savePath);
    try {
        DownloadHistoryChanges restart;
        restart.status = DownloadStatus::downloading;
        restart.progress = 0;
        co_await DownloadHistoryRepository::instance().updateFields(id, restart);
    } catch (...) {
        // The download runs all the same: a store that refuses the write (a full disk) would
        // otherwise leave a Retry that does nothing, or a card claiming to download with no
        // download behind it. Its end reaches the card through the event stream, and the
        // store takes the status with its next change.
        Logger::error(QStringLiteral("❌ [Download] Could not store the retry of ") + id +
                      QStringLiteral(": ") + describeCurrentException());
    }
    co_await NotificationService::instance().showDownloadProgress(notificationId(id), 0,
                                                                  titleOr(record, kDownloading));
    spawn(downloadFile(record, job), QStringLiteral("Download"));
}

QCoro::Task<> FfmpegDownloadEngine::deleteDownload(QString id) {
    QList<QString> ids{std::move(id)};
    return deleteDownloads(std::move(ids));
}

QCoro::Task<> FfmpegDownloadEngine::deleteDownloads(QList<QString> ids) {
    // A running download stops first, so it does not write the file again behind the delete.
    for (const QString& id : std::as_const(ids)) {
        if (const auto job = m_jobs.value(id)) {
            job->token.cancel(QStringLiteral("Download deleted"));
            if (job->ffmpegSession) {
                FFmpegRunner::instance().cancel(*job->ffmpegSession);
            }
        }
    }
    // The records go first, committed: a kill before the files are gone leaves files that
    // belong to no record, which is harmless, and never a completed record whose file is gone.
    const QList<DownloadHistoryModel> removed =
        co_await DownloadHistoryRepository::instance().deleteByIds(std::move(ids));
    QStringList paths;
    for (const DownloadHistoryModel& record : removed) {
        if (!record.savePath.isEmpty()) {
            paths << record.savePath << workFilesOf(record.savePath);
        }
    }
    if (paths.isEmpty()) {
        co_return;
    }
    // Thousands of files at once: their removal must not hold the window.
    FileSystem* fileSystem = &FileSystem::instance();
    QFuture<void> removing = QtConcurrent::run([fileSystem, paths] {
        for (const QString& path : paths) {
            removeFile(*fileSystem, path);
        }
    });
    co_await QueuedFuture<void>(std::move(removing));
}

QCoro::Task<QList<QString>> FfmpegDownloadEngine::recoverInterrupted() {
    // A record that claims to run may belong to another process on the same data folder,
    // still writing its files: only the holder of the folder's lock may call it interrupted.
    if (!DataFolderLock::claimForProcess(AppPaths::databaseDir())) {
        Logger::debug(
            QStringLiteral("📥 [Download] Interrupted downloads left alone: another process "
                           "holds the data folder"));
        co_return QList<QString>{};
    }
    const QList<DownloadStatus> running{DownloadStatus::downloading, DownloadStatus::pending};
    const QList<DownloadHistoryModel> records =
        co_await DownloadHistoryRepository::instance().getByStatus(running);
    QList<QString> recovered;
    for (const DownloadHistoryModel& record : records) {
        if (m_jobs.contains(record.id)) {
            continue;
        }
        removeWorkFiles(record.savePath);
        // The process may have died between moving a proven file into place and storing
        // "completed": a file at the save path that passes the same proof is the download.
        bool proven = false;
        if (QFileInfo::exists(record.savePath)) {
            auto proving = proveSavedFile(record);
            proven = co_await std::move(proving);
        }
        if (!proven) {
            // What else sits under the final name of a download that never completed is partial.
            removeFile(record.savePath);
        }
        DownloadHistoryChanges changes;
        changes.status = proven ? DownloadStatus::completed : DownloadStatus::failed;
        if (proven) {
            changes.progress = 100;
            changes.fileSize = QFileInfo(record.savePath).size();
        }
        try {
            co_await DownloadHistoryRepository::instance().updateFields(record.id, changes);
        } catch (...) {
            Logger::error(
                QStringLiteral("❌ [Download] Could not store the end of the interrupted download ") +
                record.id + QStringLiteral(": ") + describeCurrentException());
        }
        Logger::debug((proven ? QStringLiteral("📥 [Download] Interrupted download proven complete: ")
                              : QStringLiteral("📥 [Download] Interrupted download marked failed: ")) +
                      record.id);
        recovered.append(record.id);
    }
    co_return recovered;
}

QList<QString> FfmpegDownloadEngine::abandonAll() {
    QList<QString> ids;
    for (const std::shared_ptr<Job>& job : std::as_const(m_jobs)) {
        job->finishing = true;  // no cancel or final write of its own any more
        job->token.cancel(QStringLiteral("Application quit"));
        if (job->ffmpegSession) {
            FFmpegRunner::instance().cancel(*job->ffmpegSession);
        }
        removeWorkFiles(job->savePath);
        ids.append(job->id);
    }
    if (!ids.isEmpty()) {
        Logger::debug(QStringLiteral("📥 [Download] Stopped at quit: ") + ids.join(QStringLiteral(", ")));
    }
    // Nothing of them reaches a listener after this.
    m_disposed = true;
    return ids;
}

DownloadRequestConfig FfmpegDownloadEngine::buildRequestConfig(const DownloadHistoryModel& record,
                                                               const YoutubeSourceSession* session) const {
    DownloadRequestConfig config =
        buildDownloadRequestConfig(record.url, record.format, session, AppConfig::baseUrl());
    if (!session) {
        Logger::out(QStringLiteral("🔍 [Download Debug] =================="));
        Logger::out(QStringLiteral("🔍 [Download Debug] model.url: ") + record.url);
        Logger::out(
            QStringLiteral("🔍 [Download Debug] isProxy: ") +
            (config.proxyKind != DownloadProxyKind::none ? QStringLiteral("true") : QStringLiteral("false")));
        Logger::out(QStringLiteral("🔍 [Download Debug] realUrl: ") + config.realUrl);
        Logger::out(QStringLiteral("🔍 [Download Debug] downloadUrl: ") + config.downloadUrl);
        Logger::out(QStringLiteral("🔍 [Download Debug] =================="));
    }
    return config;
}

QCoro::Task<> FfmpegDownloadEngine::emitTransferStatus(DownloadHistoryModel record, QString statusText) {
    DownloadProgress event;
    event.downloadId = record.id;
    event.progress = 1;
    event.statusText = statusText;
    emitEvent(event);
    co_await NotificationService::instance().showDownloadProgress(notificationId(record.id), 1,
                                                                  titleOr(record, statusText));
}

void FfmpegDownloadEngine::onTransferProgress(const DownloadHistoryModel& record,
                                              const std::shared_ptr<Job>& job, qint64 received,
                                              qint64 total) {
    DownloadProgress event;
    event.downloadId = record.id;
    event.statusText = kDownloading;
    if (total <= 0) {
        // Size unknown (or announced as nothing): no percent to store.
        event.progress = -1;
        emitEvent(event);
        return;
    }
    const int percent =
        1 + static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 49.0);
    if (percent == job->lastTransferValue) {
        return;
    }
    job->lastTransferValue = percent;
    event.progress = percent;
    emitEvent(event);
    if (percent % 5 == 0) {
        spawn(storeTransferProgress(record.id, record.title, percent, job), QStringLiteral("Download"));
    }
}

QCoro::Task<> FfmpegDownloadEngine::storeTransferProgress(QString id, std::optional<QString> title,
                                                          int percent, std::shared_ptr<Job> job) {
    co_await job->writes.lock();
    std::exception_ptr failure;
    try {
        co_await DownloadHistoryRepository::instance().updateProgress(id, percent);
        co_await NotificationService::instance().showDownloadProgress(notificationId(id), percent,
                                                                      title ? *title : kDownloading);
    } catch (...) {
        failure = std::current_exception();
    }
    job->writes.unlock();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> FfmpegDownloadEngine::performDownloadAttempt(DownloadHistoryModel record, QString tempPath,
                                                           std::shared_ptr<YoutubeSourceSession> session,
                                                           std::shared_ptr<Job> job) {
    const DownloadRequestConfig config = buildRequestConfig(record, session.get());
    if (session) {
        session->logAttempt(QStringLiteral("download"));
    }
    co_await emitTransferStatus(record, kConnecting);

    // A link that names a playlist is read as one; the reply decides what it is: a file or a
    // page behind such a link is fetched as any other link's reply, and never asked again as
    // a playlist.
    bool asFile = !config.isHls;
    std::optional<FetchedPlaylist> playlist;
    if (config.isHls && isHttpLink(config.realUrl)) {
        auto reading = fetchPlaylist(QUrl(config.realUrl), config, job);
        std::expected<FetchedPlaylist, DownloadHlsFailure> read = co_await std::move(reading);
        if (read) {
            playlist = std::move(*read);
        } else if (read.error().notPlaylist) {
            Logger::debug(QStringLiteral("📥 [Download] The reply is no HLS playlist, read as a file: ") +
                          config.realUrl);
            asFile = true;
        }
    }

    DownloadFetchedBody fetched = DownloadFetchedBody::media;
    if (asFile) {
        Logger::debug(QStringLiteral("downloaddd"));
        job->lastTransferValue = 1;
        HttpRequest request;
        request.method = config.method;
        request.path = config.downloadUrl;
        if (config.headers) {
            request.headers = *config.headers;
        }
        if (config.body) {
            request.json = QJsonValue(*config.body);
        }
        request.cancelToken = job->token;
        HttpProgress onProgress = [this, record, job](qint64 received, qint64 total) {
            onTransferProgress(record, job, received, total);
        };
        HttpResult result = co_await m_http->download(request, tempPath, std::move(onProgress));
        if (!result) {
            throw result.error();
        }
        // The transfer's last progress writes come before the processing notification.
        co_await job->writes.lock();
        job->writes.unlock();
        fetched = classifyDownloadBody(result->headers.value("Content-Type"), readDownloadBodyHead(tempPath));
    }

    throwIfCancelled(*job);
    if (fetched == DownloadFetchedBody::hlsPlaylist && config.method == "GET" && !config.body) {
        // A playlist behind a link that does not say so: read as HLS, from the same link.
        Logger::debug(QStringLiteral("📥 [Download] The reply is an HLS playlist: ") + config.downloadUrl);
        removeFile(tempPath);
        co_await processWithFfmmpeg(record, config.downloadUrl, true, config, job);
    } else if (fetched != DownloadFetchedBody::media) {
        // An error page, a JSON message, a playlist relayed by a proxy, a document: never saved
        // as media.
        Logger::error(
            (fetched == DownloadFetchedBody::otherFile
                 ? QStringLiteral("❌ [Download] The server sent another kind of file instead of media: ")
                 : QStringLiteral("❌ [Download] The server sent text instead of media: ")) +
            QString::fromUtf8(readDownloadBodyHead(tempPath).left(200)).remove(QChar(0)));
        throw HttpError(HttpErrorKind::Unknown, downloadNotMediaMessage(fetched));
    } else if (config.saveDirectly) {
        co_await placeFetchedFile(record, tempPath);
    } else if (config.isHls && !asFile) {
        co_await processWithFfmmpeg(record, config.realUrl, true, config, job, std::move(playlist));
    } else {
        co_await processWithFfmmpeg(record, tempPath, false, config, job);
    }
    if (job->token.isCancelled()) {
        // Cancelled while the output was being checked: the record says canceled, so the
        // output it no longer wants goes.
        removeFile(record.savePath);
        throwIfCancelled(*job);
    }
}

QCoro::Task<> FfmpegDownloadEngine::downloadFile(DownloadHistoryModel record, std::shared_ptr<Job> job) {
    JobScope scope(this, job);
    const QString tempPath = record.savePath + QStringLiteral(".temp");
    std::shared_ptr<YoutubeSourceSession> session;
    if (const auto stored = YoutubeSourceSession::tryParseStoredUrl(record.url)) {
        session = YoutubeSourceSession::fromStoredSource(*stored, record.id);
    }
    Logger::debug(QStringLiteral("📥 [_downloadFile] Starting download for id: ") + record.id);
    Logger::debug(QStringLiteral("📥 [_downloadFile] URL: ") + record.url);
    Logger::debug(QStringLiteral("📥 [_downloadFile] Format: ") + record.format);
    Logger::debug(QStringLiteral("📥 [_downloadFile] Save path: ") + record.savePath);
    Logger::debug(QStringLiteral("📥 [_downloadFile] Temp path: ") + tempPath);

    AttemptFailure failure;
    try {
        co_await performDownloadAttempt(record, tempPath, session, job);
        co_await finalizeDownload(record, job);
        if (session) {
            session->logSuccess(QStringLiteral("download"));
        }
        Logger::debug(QStringLiteral("✅ [_downloadFile] Download completed successfully for id: ") +
                      record.id);
        co_return;
    } catch (const HttpError& error) {
        failure.http = error;
    } catch (...) {
        failure.text = describeCurrentException();
        failure.stack = currentStackTrace();
    }

    if (!failure.http) {
        Logger::error(QStringLiteral("❌ [_downloadFile] Unexpected error: ") + failure.text, failure.stack);
        if (session) {
            session->logFailure(QStringLiteral("download"), failure.text);
        }
        removeWorkFiles(record.savePath);
        co_await handleDownloadError(record, failure.text, job);
        co_return;
    }

    const HttpError& error = *failure.http;
    if (error.kind == HttpErrorKind::Cancelled) {
        Logger::debug(QStringLiteral("⏸️ [_downloadFile] Download canceled: ") + record.id);
        removeFile(tempPath);
        co_return;
    }
    const QString reason = logHttpFailure(error);
    const bool fallback = session &&
                          (YoutubeSourceSession::shouldFallbackForDownloadError(toYoutubeError(error)) ||
                           answeredWithoutTheMedia(error)) &&
                          session->switchToProxy(QStringLiteral("download"), reason);
    if (!fallback) {
        if (session) {
            session->logFailure(QStringLiteral("download"), reason);
        }
        removeWorkFiles(record.savePath);
        co_await handleDownloadError(record, error.message.isEmpty() ? reason : error.message, job);
        co_return;
    }

    co_await emitTransferStatus(record, kSwitching);
    record = record.copyWith(Clock::now(), DownloadHistoryModel::Changes{.url = session->toStoredUrl()});
    DownloadHistoryChanges urlChange;
    urlChange.url = record.url;
    try {
        co_await DownloadHistoryRepository::instance().updateFields(record.id, urlChange);
    } catch (...) {
        // The second attempt goes on; the store takes the url with its next change.
        Logger::error(QStringLiteral("❌ [_downloadFile] Could not store the backup stream: ") +
                      describeCurrentException());
    }
    removeFile(tempPath);

    AttemptFailure second;
    try {
        co_await performDownloadAttempt(record, tempPath, session, job);
        co_await finalizeDownload(record, job);
        session->logSuccess(QStringLiteral("download"));
        Logger::debug(QStringLiteral("✅ [_downloadFile] Download completed successfully for id: ") +
                      record.id);
        co_return;
    } catch (const HttpError& secondError) {
        second.http = secondError;
    } catch (...) {
        second.text = describeCurrentException();
        second.stack = currentStackTrace();
    }
    removeWorkFiles(record.savePath);
    if (second.http && second.http->kind == HttpErrorKind::Cancelled) {
        Logger::debug(QStringLiteral("⏸️ [_downloadFile] Download canceled: ") + record.id);
    } else if (second.http) {
        const QString secondReason = YoutubeSourceSession::describeHttpError(toYoutubeError(*second.http));
        session->logFailure(QStringLiteral("download"), secondReason);
        co_await handleDownloadError(
            record, second.http->message.isEmpty() ? secondReason : second.http->message, job);
    } else {
        Logger::error(QStringLiteral("❌ [_downloadFile] Fallback error: ") + second.text, second.stack);
        session->logFailure(QStringLiteral("download"), second.text);
        co_await handleDownloadError(record, second.text, job);
    }
}

QCoro::Task<> FfmpegDownloadEngine::finalizeDownload(DownloadHistoryModel record, std::shared_ptr<Job> job) {
    job->finishing = true;
    // The transfer's progress writes land before the final ones.
    co_await job->writes.lock();
    job->writes.unlock();

    auto& repository = DownloadHistoryRepository::instance();
    // The saved file is good whatever the store says: a store that cannot be read or written
    // (a full disk) does not turn it into a failure, and the change is stored with the next one.
    std::optional<DownloadHistoryModel> stored;
    bool unreadable = false;
    try {
        stored = co_await repository.getById(record.id);
    } catch (...) {
        unreadable = true;
        Logger::error(QStringLiteral("❌ [_downloadFile] Could not read the record ") + record.id +
                      QStringLiteral(": ") + describeCurrentException());
    }
    if (!stored && !unreadable) {
        // Deleted while it ran: the output belongs to nobody.
        Logger::debug(QStringLiteral("📥 [_downloadFile] Record removed while downloading, output deleted: ") +
                      record.id);
        removeFile(record.savePath);
        co_return;
    }

    // Status, progress and size in one write; a missing file keeps size 0.
    DownloadHistoryChanges changes;
    changes.status = DownloadStatus::completed;
    changes.progress = 100;
    const QFileInfo saved(record.savePath);
    if (saved.exists()) {
        changes.fileSize = saved.size();
    }
    try {
        co_await repository.updateFields(record.id, changes);
    } catch (...) {
        Logger::error(QStringLiteral("❌ [_downloadFile] Could not store the completed download ") +
                      record.id + QStringLiteral(": ") + describeCurrentException());
    }

    DownloadProgress event;
    event.downloadId = record.id;
    event.progress = 100;
    event.isCompleted = true;
    emitEvent(event);

    co_await NotificationService::instance().showDownloadComplete(
        record.savePath, notificationId(record.id), titleOr(record, QStringLiteral("Download Complete")));
    Logger::out(QStringLiteral("✅ Download completed: ") + record.savePath);
}

QCoro::Task<> FfmpegDownloadEngine::handleDownloadError(DownloadHistoryModel record, QString message,
                                                        std::shared_ptr<Job> job) {
    job->finishing = true;
    co_await job->writes.lock();
    job->writes.unlock();

    // The failure reaches the event stream, the sheet and the notification even when the
    // store refuses it; the store takes it with its next change.
    try {
        co_await DownloadHistoryRepository::instance().updateStatus(record.id, DownloadStatus::failed);
    } catch (...) {
        Logger::error(QStringLiteral("❌ [_downloadFile] Could not store the failure of ") + record.id +
                      QStringLiteral(": ") + describeCurrentException());
    }
    DownloadProgress event;
    event.downloadId = record.id;
    event.progress = 0;
    event.errorMessage = message;
    emitEvent(event);
    co_await NotificationService::instance().showDownloadFailed(
        message, notificationId(record.id), titleOr(record, QStringLiteral("Download Failed")));
}
