/*
 * Download engine double. Every call is recorded in a public list, and start throws a one-shot
 * failure, returns a one-shot prepared record, or builds a record from the request. Progress goes
 * out only through publish, which also keeps the latest event per download.
 */
#include "support/fake_ffmpeg_download_service.h"

#include "platform/core/app_exception.h"
#include "platform/core/clock.h"

QCoro::Task<DownloadHistoryModel> FakeFfmpegDownloadService::startDownload(DownloadStartRequest request) {
    starts << request;
    if (startFailure) {
        // The message is copied before reset so that only this start fails; the request is already
        // in `starts`.
        const QString message = *startFailure;
        startFailure.reset();
        throw AppException(message);
    }
    if (nextRecord) {
        DownloadHistoryModel record = *nextRecord;
        nextRecord.reset();
        co_return record;
    }
    DownloadHistoryModel record;
    // The id is the number of starts so far, failed and prepared ones included: after one failed
    // start, the next built record gets id 2.
    record.id = QString::number(starts.size());
    record.title = request.title;
    record.thumbnail = request.thumbnail;
    record.url = request.url;
    // The path names the id, such as /downloads/1.mp4; no file is written there.
    record.savePath = QStringLiteral("/downloads/") + record.id + QStringLiteral(".mp4");
    record.format = request.format;
    record.duration = request.duration;
    record.status = DownloadStatus::downloading;
    record.createdAt = Clock::now();
    record.updatedAt = record.createdAt;
    record.extractor = request.extractor;
    co_return record;
}

QCoro::Task<> FakeFfmpegDownloadService::cancelDownload(QString id) {
    cancelled << id;
    co_return;
}

QCoro::Task<> FakeFfmpegDownloadService::resumeDownload(QString id) {
    resumed << id;
    co_return;
}

QCoro::Task<> FakeFfmpegDownloadService::deleteDownload(QString id) {
    deleted << id;
    co_return;
}

QCoro::Task<> FakeFfmpegDownloadService::deleteDownloads(QList<QString> ids) {
    bulkDeletes << ids;
    deleted << ids;
    co_return;
}

std::optional<DownloadProgress> FakeFfmpegDownloadService::lastEvent(const QString& id) const {
    const auto it = m_lastEvents.constFind(id);
    return it == m_lastEvents.cend() ? std::nullopt : std::optional<DownloadProgress>(*it);
}

void FakeFfmpegDownloadService::publish(const DownloadProgress& event) {
    // lastEvent answers from this map, so the latest event per id stays readable after the stream
    // has delivered it.
    m_lastEvents.insert(event.downloadId, event);
    m_events.add(event);
}
