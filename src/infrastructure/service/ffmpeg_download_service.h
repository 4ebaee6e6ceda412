#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "infrastructure/database/download_history_model.h"
#include "infrastructure/service/download_progress.h"
#include "platform/core/event_stream.h"

class YoutubeSourceSession;

// What the format sheet hands to a new download.
struct DownloadStartRequest {
    std::optional<QString> title;
    std::optional<QString> thumbnail;
    // The media URL; for a YouTube item the session's active URL (then only logged: the
    // record's url comes from the session).
    QString url;
    QString format;       // the format label ("Best Quality", "720p", "MP3 320kbps", ...)
    qint64 duration = 0;  // seconds, 0 when unknown
    std::optional<QString> extractor;
    // "tiktok", "pornhub" or "soundcloud" for a download through the backend's proxy stream.
    std::optional<QString> proxyType;
    std::shared_ptr<YoutubeSourceSession> youtubeSession;
};

// The download engine: records a download, fetches and processes it, and publishes every
// step on one event stream. Process-wide; tests and views may install another.
// With g++ 12 do not pass a braced temporary (DownloadStartRequest{...}) straight into a
// call inside co_await: build a named value first.
class FfmpegDownloadService {
public:
    virtual ~FfmpegDownloadService() = default;

    // Stores a new download record (status downloading), shows its first notification and
    // starts the transfer without waiting for it. Throws when nothing could be stored.
    virtual QCoro::Task<DownloadHistoryModel> startDownload(DownloadStartRequest request) = 0;
    // Cancels the download `id` while it runs (its transfer or its FFmpeg processing, not its
    // final step) and marks it canceled; a record that claims to run with no download behind
    // it (left by an earlier run) is marked canceled too.
    virtual QCoro::Task<> cancelDownload(QString id) = 0;
    // Restarts a stored download from the beginning ("retry"): its record back at 0 %.
    virtual QCoro::Task<> resumeDownload(QString id) = 0;
    // Stops the download when it runs, deletes its record, then its file and its temporary
    // and partial files.
    virtual QCoro::Task<> deleteDownload(QString id) = 0;
    // The same for many downloads in one pass: their records in one transaction, then their
    // files. Unknown ids are skipped; when the records cannot be deleted, nothing is.
    virtual QCoro::Task<> deleteDownloads(QList<QString> ids) = 0;

    // Every event of every download, delivered queued; no replay to late listeners.
    virtual EventStream<DownloadProgress>& progressStream() = 0;
    // The last event published for a download, so a listener that arrives late can start
    // from it.
    virtual std::optional<DownloadProgress> lastEvent(const QString& id) const = 0;
    // Stops publishing events.
    virtual void dispose() = 0;

    // Start-up: records left pending or downloading by an earlier run (killed, crashed) with
    // no download behind them in this process become failed, so Retry is offered, and their
    // temporary and partial files are deleted; one whose file at the save path passes the
    // proof of a finished download (the run died just before storing "completed") becomes
    // completed and keeps it. Only while this process holds the data
    // folder's lock (taken here when free): another holder's records are left alone. Answers
    // their ids.
    virtual QCoro::Task<QList<QString>> recoverInterrupted() { co_return QList<QString>{}; }
    // The application is leaving: every running download stops at once (transfer and FFmpeg)
    // and its temporary and partial files go. Answers the ids that were running, for the
    // caller to mark failed; nothing is reported for them any more.
    virtual QList<QString> abandonAll() { return {}; }

    // The process-wide engine, created on first use unless one was installed.
    static FfmpegDownloadService& instance();
    static void setInstance(std::shared_ptr<FfmpegDownloadService> service);
};
