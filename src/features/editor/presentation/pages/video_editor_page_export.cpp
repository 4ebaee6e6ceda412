// The export run of the video editor page: the argument list, the FFmpeg session, the stop
// dialog and the run's outcomes.
#include <qcorotimer.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "features/editor/domain/video_export_command.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/stop_export_dialog.h"
#include "infrastructure/service/review_service.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/confirm_dialog.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_output_expectation.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/output_name_claim.h"
#include "platform/files/work_file_registry.h"
#include "platform/logging/logger.h"
#include "platform/media/video_controller.h"

namespace {
// An empty path or a missing file is left alone.
void deleteFileIfExists(const QString& path) {
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QFile::remove(path);
    }
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The frames the overlay filter meets: the input's picture turned upright, as ffmpeg turns it
// before any filter, in its own pixels, which need not be square. Empty when the input could
// not be read.
struct UprightFrame {
    QSize size;
    // The pixel's width over its height (ffmpeg's turn swaps a pixel's sides with the frame's).
    double sampleAspect = 1;
    // The picture as players show it, in square pixels.
    QSize shown;
};

UprightFrame uprightFrameOf(const std::optional<MediaProbe>& source) {
    const std::optional<MediaStreamInfo> video = source ? source->firstVideo() : std::nullopt;
    if (!video) {
        return {};
    }
    return {video->displaySize(), video->uprightSampleAspect(), video->shownSize()};
}

QCoro::Task<> closeAfterCancel(QPointer<VideoEditorPage> page) {
    if (page) {
        co_await page->closeEditor();
    }
}
}  // namespace

QCoro::Task<> VideoEditorPage::exportVideo() {
    if (!m_export.begin()) {
        co_return;
    }
    refresh();

    QPointer<VideoEditorPage> self(this);
    // Everything the run needs once the page may be gone.
    const VideoEditorServices services = m_services;
    QString outputPath;
    OutputNameClaim outputName;  // outlives `output`, which may move on to its next name
    std::unique_ptr<FFmpegStagedOutput> output;
    QString overlayPath;
    WorkFileGuard overlay;  // a quit in the middle of the run deletes the overlay too
    bool wasCancelled = false;
    bool leave = false;
    std::optional<QString> failure;
    try {
        const QString documents = services.documentsFolder ? services.documentsFolder() : QString();
        if (documents.isEmpty() || !QDir().mkpath(documents)) {
            throw AppException(QStringLiteral("No documents folder"));
        }
        const QString formatKey = outputFormat();
        const std::optional<QString> extension = VideoExportCommand::extensionOf(formatKey);
        if (!extension) {
            throw AppException(QStringLiteral("Unknown format: ") + formatKey);
        }
        const qint64 now = services.currentTimeMs ? services.currentTimeMs() : 0;
        // Never onto a file that is there already (another instance's export of the same
        // moment), nor onto the name of another export of this process begun in the same
        // millisecond: the next millisecond's name instead.
        outputPath = outputName.take(documents, VideoExportCommand::outputNamePrefix(), now, *extension);
        if (!services.ffmpeg) {
            throw AppException(QStringLiteral("FFmpeg is not available"));
        }
        // FFmpeg writes beside the output; only a proven file takes the output's name.
        output = std::make_unique<FFmpegStagedOutput>(outputPath, services.ffmpeg);
        // The name was free when chosen; a file that takes it during the run keeps it, and the
        // output moves on to the next free name of the same form.
        output->keepToFreeNames([&outputName] { return outputName.takeNext(); });

        // The settings as they are now; the cards stay operable while the run goes on.
        VideoExportCommand::Settings settings;
        settings.inputPath = m_filePath;
        settings.trimStartMs = m_trimStartMs;
        settings.trimEndMs = m_trimEndMs;
        settings.formatKey = formatKey;
        settings.removeAudioTrack = m_removeAudioTrack;
        settings.compressionLevel = m_compressionLevel;
        settings.outputPath = output->stagingPath();
        FFmpegEditShape shape;
        shape.video = true;
        shape.keepAudio = !m_removeAudioTrack;
        shape.startMs = m_trimStartMs;
        shape.endMs = m_trimEndMs;
        shape.knownDurationMs = m_videoDurationMs;
        // Read once: the overlay is placed on the upright frame it reads, the audio encoder is
        // handed a rate and channels it takes, and the output is proven against the same reading.
        auto probing = probeEditInput(*services.ffmpeg, settings.inputPath);
        const std::optional<MediaProbe> source = co_await std::move(probing);
        if (!self) {
            co_return;
        }
        if (hasWatermark() && m_previewSize && m_previewSize->width() > 0 && m_previewSize->height() > 0) {
            // The preview shows the picture upright, and the box's place is one over it.
            const QSizeF preview = *m_previewSize;
            const QPointF box = calculateWatermarkPosition(preview);
            const QSize shown = m_videoController ? m_videoController->videoSize() : QSize();
            UprightFrame frame = uprightFrameOf(source);
            if (frame.size.isEmpty()) {
                // Unreadable here; the player's picture is the same upright one.
                const QSize size = shown.isEmpty() ? preview.toSize() : shown;
                frame = UprightFrame{size, 1, size};
            } else if (!shown.isEmpty() &&
                       (frame.shown.width() > frame.shown.height()) != (shown.width() > shown.height())) {
                Logger::debug(QStringLiteral("[VideoEditor] The player shows %1x%2, ffmpeg turns %3 to %4x%5")
                                  .arg(shown.width())
                                  .arg(shown.height())
                                  .arg(settings.inputPath)
                                  .arg(frame.shown.width())
                                  .arg(frame.shown.height()));
            }
            // The mark is drawn as the preview shows it, in the square pixels players show, and
            // then given the frame's own pixels.
            const double scale = frame.shown.width() / preview.width();
            // The overlay of a running export lies in the app's private temporary folder.
            const QString overlayFolder = services.temporaryFolder ? services.temporaryFolder() : documents;
            auto rendering = createWatermarkOverlayFile(overlayFolder, preview, scale);
            overlayPath = co_await std::move(rendering);
            overlay = WorkFileGuard(overlayPath);
            if (!self) {
                // The page went while the overlay was drawn: no session is started for it.
                co_return;
            }
            const QSize drawn = QImageReader(overlayPath).size();
            const QSize pixels = VideoExportCommand::overlayPixels(drawn, frame.sampleAspect);
            const QPoint place = VideoExportCommand::overlayPlacement(box, preview, frame.size, pixels);
            settings.overlay = VideoExportCommand::Overlay{overlayPath, place.x(), place.y()};
            if (pixels != drawn && !pixels.isEmpty()) {
                settings.overlay->width = pixels.width();
                settings.overlay->height = pixels.height();
            }
        }
        if (const auto audio = source ? source->firstStream(MediaStreamKind::Audio) : std::nullopt) {
            settings.sourceSampleRate = audio->sampleRate;
            settings.sourceChannels = audio->channels;
        }
        const QStringList arguments = VideoExportCommand::build(settings);
        if (self) {
            refresh();
        }
        // A stop confirmed while the list was being made: FFmpeg never starts.
        if (self && m_export.isCancelling) {
            wasCancelled = true;
            leave = m_export.leaveAfterCancel;
        } else {
            if (!output->isStagingHeld()) {
                // FFmpeg never writes into a file another instance's sweep may have unlinked.
                throw AppException(
                    output->stagingNotHeld().failureText(QStringLiteral("FFmpeg export failed")));
            }
            auto starting = startVideoExportSession(self, services, arguments);
            const std::shared_ptr<FFmpegSession> session = co_await std::move(starting);
            auto completion = session->completion();
            const FFmpegSessionResult result = co_await std::move(completion);
            if (result.isCancel()) {
                wasCancelled = true;
                leave = self && m_export.leaveAfterCancel;
                output->discard();
            } else {
                const FFmpegOutputExpectation expected = expectEditOutput(source, shape);
                auto committing = output->commitIfGood(result, expected);
                const FFmpegOutputResult outcome = co_await std::move(committing);
                if (!outcome.isCommitted()) {
                    Logger::debug(QStringLiteral("FFmpeg logs: ") + result.logs);
                    throw AppException(outcome.failureText(QStringLiteral("FFmpeg failed with code: ") +
                                                           result.returnCodeText()));
                }
                // The proven file now has its name, and the host may point the record at it
                // before anything after this fails: from here on it is never deleted, a later
                // failure is only reported.
                outputPath = output->target();
                if (self) {
                    const EditorOutput edited(outputPath, outcome.probe ? outcome.probe->durationMs : 0,
                                              QFileInfo(outputPath).size());
                    co_await handleSuccessfulExport(edited);
                }
            }
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        if (self && m_export.isCancelling) {
            wasCancelled = true;
            leave = m_export.leaveAfterCancel;
        }
        // A failed run leaves nothing half-written behind, as a stopped one does: the staging
        // file goes with its owner. What already carries the output's name is a proven file.
        output.reset();
        deleteFileIfExists(overlayPath);
        if (self && !wasCancelled) {
            showSnackBar(AppLocalizations::of(this).editorErrorExportingVideo(*failure),
                         QColor::fromRgba(AppPalette::red));
        }
    }
    // Always, last.
    deleteFileIfExists(overlayPath);
    if (!self) {
        co_return;
    }
    m_export.end();
    refresh();
    if (wasCancelled) {
        if (leave) {
            // After the next frame, and only if the page is still there then.
            QTimer::singleShot(0, this, [self] {
                if (self) {
                    spawn(closeAfterCancel(self), QStringLiteral("VideoEditorPage"));
                }
            });
        } else {
            showSnackBar(AppLocalizations::of(this).editorVideoExportCanceled(),
                         QColor::fromRgba(AppPalette::coral));
        }
    }
    Q_EMIT exportFinished();
}

QCoro::Task<std::shared_ptr<FFmpegSession>> VideoEditorPage::startVideoExportSession(
    QPointer<VideoEditorPage> self, VideoEditorServices services, QStringList arguments) {
    FFmpegRunner* runner = services.ffmpeg;
    std::shared_ptr<FFmpegSession> session;
    if (services.startSession) {
        auto starting = services.startSession(arguments);
        session = co_await std::move(starting);
    } else {
        session = runner->start(arguments);
    }
    if (!session) {
        throw AppException(QStringLiteral("FFmpeg could not be started"));
    }
    if (self) {
        // A stop that came before the handle existed cancels it now.
        self->m_export.adopt(session, runner);
    }
    co_return session;
}

QCoro::Task<> VideoEditorPage::handleSuccessfulExport(EditorOutput output) {
    QPointer<VideoEditorPage> self(this);
    co_await dismissStopDialogIfOpen();
    if (!self) {
        co_return;
    }
    showSnackBar(AppLocalizations::of(this).editorVideoSavedTo(output.path),
                 QColor::fromRgba(AppPalette::teal));
    if (ReviewService* review = m_services.review) {
        auto asking = review->isAvailable();
        const bool available = co_await std::move(asking);
        if (available) {
            review->requestReview();
        }
    }
    if (!self) {
        co_return;
    }
    co_await closeEditor(std::move(output));
}

QCoro::Task<> VideoEditorPage::cancelExport(bool leave) {
    if (!m_export.isExporting || m_export.isCancelling) {
        co_return;
    }
    QPointer<VideoEditorPage> self(this);
    if (QPointer<VideoController> controller = m_videoController.get()) {
        auto pausing = controller->pause();
        co_await std::move(pausing);
        if (!self) {
            co_return;
        }
    }
    m_export.requestStop(leave, m_services.ffmpeg, QStringLiteral("Error canceling video export: "));
    refresh();
}

QCoro::Task<bool> VideoEditorPage::showCancelExportDialog(bool leave) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    ConfirmDialog::Request request = StopExportDialog::request(
        l10n, QStringLiteral("stopExport"), leave,
        leave ? l10n.editorVideoExportRunningLeave() : l10n.editorVideoExportRunningStop());
    QPointer<VideoEditorPage> self(this);
    auto asking = StopExportDialog::ask(this, &m_export, &m_stopDialogRoute, std::move(request),
                                        [self, leave]() -> QCoro::Task<> {
                                            if (self) {
                                                co_await self->cancelExport(leave);
                                            }
                                        });
    co_return co_await std::move(asking);
}
