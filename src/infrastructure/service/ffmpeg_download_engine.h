#pragma once

#include <QHash>
#include <QObject>
#include <memory>

#include "infrastructure/service/download_hls_plan.h"
#include "infrastructure/service/download_request_config.h"
#include "infrastructure/service/ffmpeg_download_service.h"
#include "platform/core/async_lock.h"
#include "platform/core/cancel_token.h"
#include "platform/ffmpeg/ffmpeg_types.h"
#include "platform/network/http_transport.h"

// Says when an FFmpeg run of a download has ended (or will not be waited for any more), and
// whether it read its input to the end, to what waits for that end while the run goes on.
class FfmpegRunEnd : public QObject {
    Q_OBJECT
public:
    bool hasEnded() const { return m_ended; }
    // Whether FFmpeg exited 0: it read what it was given to its end.
    bool readToTheEnd() const { return m_readToTheEnd; }
    void end(bool readToTheEnd) {
        if (!m_ended) {
            m_ended = true;
            m_readToTheEnd = readToTheEnd;
            Q_EMIT ended();
        }
    }

Q_SIGNALS:
    void ended();

private:
    bool m_ended = false;
    bool m_readToTheEnd = false;
};

// The real download engine. It has an HTTP client of its own without base URL or request
// steps, so nothing it sends is signed. Files: the transfer writes "<save path>.temp", which
// is renamed or processed into the save path. Records are written column by column, so a
// change made elsewhere while a download runs (a folder move) is kept.
class FfmpegDownloadEngine : public FfmpegDownloadService {
public:
    // `http` null: an HttpClient of its own.
    explicit FfmpegDownloadEngine(std::shared_ptr<HttpTransport> http = {});
    ~FfmpegDownloadEngine() override;

    QCoro::Task<DownloadHistoryModel> startDownload(DownloadStartRequest request) override;
    QCoro::Task<> cancelDownload(QString id) override;
    QCoro::Task<> resumeDownload(QString id) override;
    QCoro::Task<> deleteDownload(QString id) override;
    QCoro::Task<> deleteDownloads(QList<QString> ids) override;
    EventStream<DownloadProgress>& progressStream() override { return m_events; }
    std::optional<DownloadProgress> lastEvent(const QString& id) const override;
    void dispose() override { m_disposed = true; }

    // Ids of the downloads whose procedure is running.
    QList<QString> runningDownloadIds() const { return m_jobs.keys(); }

    QCoro::Task<QList<QString>> recoverInterrupted() override;
    QList<QString> abandonAll() override;
    // Every file a download writes besides its saved file: "<save path>.temp" and FFmpeg's
    // staged output.
    static QStringList workFilesOf(const QString& savePath);

private:
    // One run of the download procedure (a start or a retry).
    struct Job {
        QString id;
        CancelToken token;
        int lastTransferValue = 1;
        // Finalising or failing: too late to cancel.
        bool finishing = false;
        // The FFmpeg run of the processing step, while it runs.
        std::optional<FFmpegSessionId> ffmpegSession;
        QString savePath;
        // Progress writes of the transfer, in order; the final writes wait for them.
        AsyncLock writes;
    };
    class JobScope;

    QCoro::Task<> downloadFile(DownloadHistoryModel record, std::shared_ptr<Job> job);
    QCoro::Task<> performDownloadAttempt(DownloadHistoryModel record, QString tempPath,
                                         std::shared_ptr<YoutubeSourceSession> session,
                                         std::shared_ptr<Job> job);
    struct FetchedPlaylist {
        QUrl url;  // after redirects
        HlsPlaylist playlist;
        QList<HlsVariantChoice> choices;  // of a master: the choice and its backups
        // A media playlist FFmpeg cannot read as served: what it reads instead.
        QByteArray readableText;
    };
    // FFmpeg makes the saved file from the fetched file or, for an HLS item, from the media
    // playlists chosen here before each run (the first run from `fetched`, the link's playlist
    // when it was read already).
    QCoro::Task<> processWithFfmmpeg(DownloadHistoryModel record, QString input, bool inputIsUrl,
                                     DownloadRequestConfig config, std::shared_ptr<Job> job,
                                     std::optional<FetchedPlaylist> fetched = std::nullopt);
    // Reads an HLS link (or takes its playlist as `fetched`): a media playlist as it is, a
    // master's chosen variant and rendition (or a redundant copy of them). The failure when a
    // playlist cannot be loaded or what it holds cannot be saved; throws the cancel error.
    QCoro::Task<std::expected<DownloadHlsPlan, DownloadHlsFailure>> planHls(
        QString url, DownloadRequestConfig config, std::shared_ptr<Job> job,
        std::optional<FetchedPlaylist> fetched = std::nullopt);
    QCoro::Task<std::expected<FetchedPlaylist, DownloadHlsFailure>> fetchPlaylist(
        QUrl url, DownloadRequestConfig config, std::shared_ptr<Job> job);
    // Whether a segment answers with media; the failure names what it answered instead.
    QCoro::Task<std::optional<DownloadHlsFailure>> checkSegmentIsMedia(QUrl segment,
                                                                       DownloadRequestConfig config,
                                                                       std::shared_ptr<Job> job);
    // Whether every one of `segments` of `plan` answers with media, a few at a time; the failure names
    // the first that does not, and is reported on `loss` as soon as it is found. Ends early on
    // a cancel, and once `ended` says FFmpeg's run ended without success: that run fails by its
    // exit, whatever the rest of the segments answer.
    QCoro::Task<std::optional<DownloadHlsFailure>> checkSegmentsAreMedia(
        DownloadHlsPlan plan, QList<DownloadHlsPlan::SegmentAt> segments, DownloadRequestConfig config,
        std::shared_ptr<Job> job, std::shared_ptr<FFmpegInputLoss> loss = {},
        std::shared_ptr<FfmpegRunEnd> ended = {});
    struct SegmentChecks;
    // One of the requests in flight of checkSegmentsAreMedia: takes the next segment until none
    // is left or one failed.
    QCoro::Task<> checkNextSegments(std::shared_ptr<SegmentChecks> checks, DownloadRequestConfig config,
                                    std::shared_ptr<Job> job);
    // Follows the plan's event lists that FFmpeg reads from a copy of their own (it cannot
    // follow a copy) until they end, as FFmpeg follows a list; throws when one stops changing
    // first. The copies are then made of the whole lists.
    QCoro::Task<DownloadHlsPlan> waitForCopiedEvents(DownloadHlsPlan plan, DownloadRequestConfig config,
                                                     std::shared_ptr<Job> job);
    // Reads the plan's event lists once more after FFmpeg's run: the list as it stands then
    // decides. Throws when one has not ended (FFmpeg stopped waiting for it).
    QCoro::Task<DownloadHlsPlan> followEvent(DownloadHlsPlan plan, DownloadRequestConfig config,
                                             std::shared_ptr<Job> job);
    // What the saved file of an HLS plan must hold, read while FFmpeg runs; an event list is
    // read again once `ended` says FFmpeg's run has ended. A segment found lost is reported on
    // `loss` at once, which stops the run.
    QCoro::Task<FFmpegOutputExpectation> expectedHlsOutput(
        QString input, DownloadProcessingCommand::Kind kind, QString savePath, qint64 linkDurationMs,
        DownloadHlsPlan plan, DownloadRequestConfig config, std::shared_ptr<Job> job,
        std::shared_ptr<FfmpegRunEnd> ended, std::shared_ptr<FFmpegInputLoss> loss);
    QCoro::Task<> finalizeDownload(DownloadHistoryModel record, std::shared_ptr<Job> job);
    // Whether the file at an interrupted record's save path passes the proof of a finished
    // download.
    static QCoro::Task<bool> proveSavedFile(DownloadHistoryModel record);
    QCoro::Task<> handleDownloadError(DownloadHistoryModel record, QString message, std::shared_ptr<Job> job);
    QCoro::Task<> emitTransferStatus(DownloadHistoryModel record, QString statusText);
    void onTransferProgress(const DownloadHistoryModel& record, const std::shared_ptr<Job>& job,
                            qint64 received, qint64 total);
    QCoro::Task<> storeTransferProgress(QString id, std::optional<QString> title, int percent,
                                        std::shared_ptr<Job> job);
    DownloadRequestConfig buildRequestConfig(const DownloadHistoryModel& record,
                                             const YoutubeSourceSession* session) const;

    // Moves the fetched file to the save path, replacing what is there, and writes the file
    // and the folder's new entry through to the disk (off this thread).
    static QCoro::Task<> renameIntoPlace(QString from, QString to);
    // Saves a fetched file as it is, once it reads as whole media (a moving picture or sound
    // with a length, no image file, all the data its header names present); otherwise throws
    // the plain failure, an HttpError a YouTube download answers with its backup stream.
    static QCoro::Task<> placeFetchedFile(DownloadHistoryModel record, QString fetched);
    // Throws the cancel error once the job's token is cancelled.
    static void throwIfCancelled(const Job& job);
    static void removeWorkFiles(const QString& savePath);
    std::shared_ptr<Job> beginJob(const QString& id, const QString& savePath);
    void endJob(const std::shared_ptr<Job>& job);
    void emitEvent(DownloadProgress event);

    std::shared_ptr<HttpTransport> m_http;
    EventStream<DownloadProgress> m_events;
    QHash<QString, DownloadProgress> m_lastEvents;
    bool m_disposed = false;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
};
