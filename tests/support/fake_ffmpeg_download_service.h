#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

#include "infrastructure/service/ffmpeg_download_service.h"

// A download engine that records what it is asked and publishes only what the test tells it.
class FakeFfmpegDownloadService : public FfmpegDownloadService {
public:
    QCoro::Task<DownloadHistoryModel> startDownload(DownloadStartRequest request) override;
    QCoro::Task<> cancelDownload(QString id) override;
    QCoro::Task<> resumeDownload(QString id) override;
    QCoro::Task<> deleteDownload(QString id) override;
    // Each id joins `deleted`; the call joins `bulkDeletes`.
    QCoro::Task<> deleteDownloads(QList<QString> ids) override;
    EventStream<DownloadProgress>& progressStream() override { return m_events; }
    std::optional<DownloadProgress> lastEvent(const QString& id) const override;
    void dispose() override { disposed = true; }

    // Publishes an event as the engine would (queued, no replay).
    void publish(const DownloadProgress& event);

    QList<DownloadStartRequest> starts;
    QStringList cancelled;
    QStringList resumed;
    QStringList deleted;
    QList<QStringList> bulkDeletes;
    bool disposed = false;
    // The record that the next start answers; without one a record is made from the request
    // with id "1", "2", ... in order.
    std::optional<DownloadHistoryModel> nextRecord;
    // When set, the next start throws AppException with this message.
    std::optional<QString> startFailure;

private:
    EventStream<DownloadProgress> m_events;
    QHash<QString, DownloadProgress> m_lastEvents;
};
