// Post-processing of a fetched download: FFmpeg turns the temporary file (or the media
// playlists of an HLS link, chosen here) into the saved file, or the file is simply moved into
// place; and the proof a saved file found after a crash must pass.
#include <QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>
#include <utility>
#include <vector>

#include "infrastructure/service/download_fetched_body.h"
#include "infrastructure/service/download_output_expectation.h"
#include "infrastructure/service/download_processing_command.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "infrastructure/service/http_link.h"
#include "infrastructure/service/notification_service.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/queued_future.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_output_proof.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/file_system.h"
#include "platform/files/flush_to_disk.h"
#include "platform/files/work_file_registry.h"
#include "platform/logging/logger.h"
#include "platform/network/http_error.h"
#include "platform/network/http_transport.h"
#include "platform/paths/app_paths.h"

namespace {
const QString kProcessing = QStringLiteral("Processing...");
// A server that failed to deliver parts of the input (segments answering 404, cut-off reads)
// often delivers them a moment later: the run is tried again before the download fails.
constexpr int kInputAttempts = 3;
constexpr std::chrono::milliseconds kInputRetryPause{1000};

// What makes a readable fetched file something other than the media asked for, or nothing: a
// picture (a hotlink placeholder, a "video unavailable" image) is no video, and a file to be
// made into sound must have some; a video format needs a moving picture.
QString notTheMedia(const MediaProbe& probe, DownloadProcessingCommand::Kind kind) {
    if (probe.isStillPicture()) {
        return QStringLiteral("it is a picture (%1)").arg(probe.formatName);
    }
    if (!probe.hasVideo() && !probe.hasAudio()) {
        return QStringLiteral("it holds neither picture nor sound");
    }
    if (kind == DownloadProcessingCommand::Kind::mp3 && !probe.hasAudio()) {
        return QStringLiteral("it holds no sound");
    }
    if (kind == DownloadProcessingCommand::Kind::rescale && !probe.hasVideo()) {
        return QStringLiteral("it holds no moving picture");
    }
    return {};
}

// What keeps a readable fetched file from being whole media, or nothing.
QString fetchedMediaFlaw(const MediaProbe& probe) {
    // Where the file's data ends before the length it claims: a body cut off behind a length
    // that lied, or by a connection that closed early. An MP4's index names every packet, so
    // one past the end of the file is a loss; a Matroska file's last packets are read near its
    // end, each lasting until the next, and a FLAC, WAV or MP3 header's size is weighed against
    // the bytes there, all within a frame or two of their length.
    const qint64 length = std::max(probe.durationMs, probe.statedDurationMs);
    const bool cut = probe.formatName.startsWith(QLatin1String("mov"))
                         ? probe.contentEndMs > 0
                         : probe.contentEndMs > 0 && length - probe.contentEndMs > 250;
    if (cut) {
        return QStringLiteral("its data ends at %1 s of its %2 s")
            .arg(QString::number(double(probe.contentEndMs) / 1000.0, 'f', 1),
                 QString::number(double(length) / 1000.0, 'f', 1));
    }
    return {};
}

// Throws the plain failure (as an HttpError, which a YouTube download answers with its backup
// stream) when a readable fetched file is not the media asked for, or not whole.
void refuseUnlessWholeMedia(const QString& recordId, const MediaProbe& probe,
                            DownloadProcessingCommand::Kind kind) {
    if (const QString other = notTheMedia(probe, kind); !other.isEmpty()) {
        Logger::error(QStringLiteral("❌ [Download] The fetched file is not the media (") + other +
                      QStringLiteral("): ") + recordId);
        throw HttpError(HttpErrorKind::Unknown, downloadNotMediaMessage(DownloadFetchedBody::otherFile));
    }
    if (const QString flaw = fetchedMediaFlaw(probe); !flaw.isEmpty()) {
        Logger::error(QStringLiteral("❌ [Download] The fetched file is not whole media (") + flaw +
                      QStringLiteral("): ") + recordId);
        throw HttpError(HttpErrorKind::Unknown, downloadMessages().downloadIncompleteMedia());
    }
}

// Reads the fetched file while FFmpeg runs and answers what the saved file must hold; what
// FFmpeg made of a picture (a video of a still) or of a file cut short (a shorter file) is
// refused as that. A file that cannot be read is left to FFmpeg, which names what it lacks.
QCoro::Task<FFmpegOutputExpectation> expectedOutput(QString recordId, QString input,
                                                    DownloadProcessingCommand::Kind kind, QString savePath,
                                                    qint64 linkDurationMs) {
    auto probing = probeDownloadInput(input);
    const std::optional<MediaProbe> source = co_await std::move(probing);
    if (source) {
        refuseUnlessWholeMedia(recordId, *source, kind);
    }
    co_return downloadOutputExpectation(kind, savePath, source, linkDurationMs);
}

// Reads a fetched file to be saved as it is: its reading when it is the media asked for, whole. Otherwise
// throws the plain failure as an HttpError, which a YouTube download answers with its backup stream.
QCoro::Task<MediaProbe> checkFetchedMedia(QString recordId, QString fetched,
                                          DownloadProcessingCommand::Kind kind) {
    // The proof of any media: not empty, readable, with a length.
    auto checking = FFmpegOutputProof::check(FFmpegRunner::instance(), fetched, FFmpegOutputExpectation{});
    const FFmpegOutputProof::Verdict verdict = co_await std::move(checking);
    if (verdict.probe) {
        // A picture has no length either: what it is says more than what it lacks.
        refuseUnlessWholeMedia(recordId, *verdict.probe, kind);
    }
    if (!verdict.proven) {
        Logger::error(QStringLiteral("❌ [Download] The fetched file is not whole media (") + verdict.reason +
                      QStringLiteral("): ") + recordId);
        throw HttpError(HttpErrorKind::Unknown, downloadMessages().downloadIncompleteMedia());
    }
    co_return *verdict.probe;
}

// Where a playlist FFmpeg reads from a file of its own is written: the private temporary
// folder, under a name the start-up sweep knows.
QString hlsCopyPath() {
    static int made = 0;
    made = (made + 1) % 100;
    return AppPaths::temporaryDir() + QStringLiteral("/hls_%1%2.m3u8")
                                          .arg(QDateTime::currentMSecsSinceEpoch())
                                          .arg(made, 2, 10, QLatin1Char('0'));
}

// Writes such a copy off the UI thread (a list may be megabytes).
QCoro::Task<> writeHlsCopy(QString path, QByteArray text) {
    QFuture<QString> writing = QtConcurrent::run([path, text] {
        try {
            writeWorkFileDurably(path, text);
        } catch (const FileSystemError& error) {
            return error.isNoSpace() ? QStringLiteral("No space left on device: ") + error.message()
                                     : error.message();
        }
        return QString();
    });
    const QString failure = co_await QueuedFuture<QString>(std::move(writing));
    if (!failure.isEmpty()) {
        throw AppException(failure);
    }
}

QCoro::Task<> showProcessingNotification(int id, int percent) {
    co_await NotificationService::instance().showDownloadProgress(
        id, percent, kProcessing + QLatin1Char(' ') + QString::number(percent) + QLatin1Char('%'));
}
}  // namespace

QCoro::Task<> FfmpegDownloadEngine::renameIntoPlace(QString from, QString to) {
    try {
        FileSystem::instance().replace(from, to);
    } catch (const FileSystemError& error) {
        if (error.isNoSpace()) {
            throw AppException(QStringLiteral("No space left on device: ") + error.message());
        }
        throw;
    }
    // The download counts as saved only once its data and its name survive a power cut.
    auto flushing = flushFileAndFolder(to);
    co_await std::move(flushing);
}

QCoro::Task<> FfmpegDownloadEngine::placeFetchedFile(DownloadHistoryModel record, QString fetched) {
    auto checking = checkFetchedMedia(record.id, fetched, downloadProcessingKind(record.format));
    co_await std::move(checking);
    co_await renameIntoPlace(fetched, record.savePath);
}

QCoro::Task<> FfmpegDownloadEngine::processWithFfmmpeg(DownloadHistoryModel record, QString input,
                                                       bool inputIsUrl, DownloadRequestConfig config,
                                                       std::shared_ptr<Job> job,
                                                       std::optional<FetchedPlaylist> fetched) {
    const int notification = NotificationService::notificationIdFor(record.id);
    DownloadProgress started;
    started.downloadId = record.id;
    started.progress = 50;
    started.statusText = kProcessing;
    emitEvent(started);
    co_await NotificationService::instance().showDownloadProgress(notification, 50, kProcessing);

    if (inputIsUrl && !isHttpLink(input)) {
        // FFmpeg reads many protocols (files, pipes, subprocess-like ones); a stored url is
        // outside input, so only the web ones are handed over.
        throw AppException(
            QStringLiteral("Only http and https URLs can be fetched (got \"%1\").").arg(input));
    }
    throwIfCancelled(*job);

    const DownloadProcessingCommand::Kind kind = downloadProcessingKind(record.format);
    if (!inputIsUrl && kind == DownloadProcessingCommand::Kind::copy) {
        // The fetched file is the saved file: no FFmpeg step, no staging file.
        co_await placeFetchedFile(record, input);
        co_return;
    }
    // FFmpeg writes beside the save path; only an output proven good is moved onto it.
    FFmpegStagedOutput output(record.savePath);

    const QString id = record.id;
    const qint64 duration = record.duration;
    FFmpegStatisticsCallback onStatistics = [this, id, duration,
                                             notification](const FFmpegStatistics& statistics) {
        if (duration <= 0 || statistics.timeMs <= 0) {
            return;
        }
        const double ratio =
            static_cast<double>(statistics.timeMs) / (static_cast<double>(duration) * 1000.0);
        const int percent = std::clamp(50 + static_cast<int>(ratio * 50.0), 50, 99);
        DownloadProgress event;
        event.downloadId = id;
        event.progress = percent;
        event.statusText = kProcessing;
        emitEvent(event);
        if (percent % 5 == 0) {
            spawn(showProcessingNotification(notification, percent), QStringLiteral("Download"));
        }
    };
    std::function<void(FFmpegSessionId)> onStarted = [job](FFmpegSessionId session) {
        job->ffmpegSession = session;
    };

    for (int attempt = 1;; ++attempt) {
        // An HLS link is read anew each attempt: FFmpeg gets the playlists chosen here.
        std::optional<DownloadHlsPlan> plan;
        if (inputIsUrl) {
            auto planning = planHls(input, config, job, std::exchange(fetched, std::nullopt));
            std::expected<DownloadHlsPlan, DownloadHlsFailure> planned = co_await std::move(planning);
            throwIfCancelled(*job);
            if (!planned) {
                // Not FFmpeg's failure: a playlist that could not be loaded, or what cannot be
                // saved. Only what may load a moment later is asked again.
                const DownloadHlsFailure& failure = planned.error();
                Logger::out(QStringLiteral("HLS playlist not read: ") + failure.reason);
                if (!failure.final && attempt < kInputAttempts) {
                    co_await QCoro::sleepFor(kInputRetryPause * attempt);
                    throwIfCancelled(*job);
                    continue;
                }
                throw AppException(failure.final
                                       ? failure.reason
                                       : failure.reason + QStringLiteral(" after %1 attempts").arg(attempt));
            }
            plan = std::move(*planned);
        }
        // The playlists FFmpeg reads from files of their own, for this run.
        std::vector<WorkFileGuard> copies;
        if (plan) {
            auto waiting = waitForCopiedEvents(std::move(*plan), config, job);
            plan = co_await std::move(waiting);
            for (DownloadHlsPlan::Source& source : plan->sources()) {
                if (source.readableText.isEmpty()) {
                    continue;
                }
                copies.emplace_back(hlsCopyPath());
                auto writing = writeHlsCopy(copies.back().path(), source.readableText);
                co_await std::move(writing);
                source.localCopy = copies.back().path();
            }
        }
        throwIfCancelled(*job);
        const QList<DownloadInput> inputs =
            plan ? plan->inputs(kind) : QList<DownloadInput>{DownloadInput{input, false, {}, {}}};
        const DownloadProcessingCommand command =
            buildDownloadProcessingCommand(record.format, inputs, output.stagingPath());
        Logger::out(QStringLiteral("ffmpeg command: ") + command.arguments.join(QLatin1Char(' ')));
        // What the output must hold, read from the first input while FFmpeg runs.
        const auto ended = std::make_shared<FfmpegRunEnd>();
        // A segment found lost while FFmpeg reads stops the run at once, as the input gap it
        // would end in.
        const auto loss = plan ? std::make_shared<FFmpegInputLoss>() : nullptr;
        QCoro::Task<FFmpegOutputExpectation> expecting =
            plan ? expectedHlsOutput(inputs.first().location, kind, record.savePath, record.duration * 1000,
                                     *plan, config, job, ended, loss)
                 : expectedOutput(record.id, inputs.first().location, kind, record.savePath,
                                  record.duration * 1000);
        FFmpegOutputResult result;
        try {
            auto running = output.run(
                command.arguments, std::move(expecting), onStatistics, onStarted,
                [ended](const FFmpegSessionResult& run) { ended->end(run.isSuccess()); }, loss);
            result = co_await std::move(running);
        } catch (...) {
            job->ffmpegSession.reset();
            ended->end(false);  // what still waits for the run's end stops waiting
            throw;
        }
        job->ffmpegSession.reset();
        ended->end(false);

        if (result.isCommitted()) {
            Logger::out(QStringLiteral("FFmpeg success"));
            if (!inputIsUrl) {
                FileSystem::instance().remove(input);
            }
            co_return;
        }
        if (result.outcome == FFmpegOutputResult::Outcome::Cancelled) {
            throw HttpError(HttpErrorKind::Cancelled, QStringLiteral("User canceled"));
        }
        // A cancel that met a run stopped for a lost segment is a cancel all the same.
        throwIfCancelled(*job);
        Logger::out(QStringLiteral("FFmpeg failed: ") + result.session.logs);
        if (result.fault == FFmpegOutputResult::Fault::InputGap && attempt < kInputAttempts) {
            Logger::error(
                QStringLiteral("❌ [Download] Attempt %1 of %2 missed parts of the input, trying again: ")
                    .arg(attempt)
                    .arg(kInputAttempts) +
                result.reason);
            co_await QCoro::sleepFor(kInputRetryPause * attempt);
            throwIfCancelled(*job);
            continue;
        }
        // A non-zero exit names how FFmpeg ended; a run that exited 0 with a bad output names
        // what was wrong with it.
        QString reason = result.reason;
        if (result.fault == FFmpegOutputResult::Fault::InputGap) {
            reason += QStringLiteral(" after %1 attempts").arg(attempt);
        }
        throw AppException(QStringLiteral("Conversion failed: ") + reason);
    }
}

QCoro::Task<bool> FfmpegDownloadEngine::proveSavedFile(DownloadHistoryModel record) {
    // The input is gone: the file must hold what the format needs and, when the link gave
    // one, its length.
    const DownloadProcessingCommand::Kind kind = downloadProcessingKind(record.format);
    const FFmpegOutputExpectation expectation =
        downloadOutputExpectation(kind, record.savePath, std::nullopt, record.duration * 1000);
    auto checking = FFmpegOutputProof::check(FFmpegRunner::instance(), record.savePath, expectation);
    const FFmpegOutputProof::Verdict verdict = co_await std::move(checking);
    if (!verdict.proven) {
        Logger::debug(QStringLiteral("📥 [Download] Interrupted download's file fails its proof (") +
                      verdict.reason + QStringLiteral("): ") + record.id);
    }
    co_return verdict.proven;
}
