// The export run of the audio editor: the FFmpeg session, the work file, putting the result
// in place of the input, and the outcome messages.
#include <QCoroTimer>
#include <QFileInfo>

#include "features/editor/domain/audio_export_plan.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "infrastructure/service/review_service.h"
#include "infrastructure/shared/format/file_size_text.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/motion.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/clock.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_output_expectation.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/ffmpeg/ogg_comments.h"
#include "platform/files/file_system.h"
#include "platform/logging/logger.h"
#include "platform/media/audio_preview_player.h"
#include "platform/paths/app_paths.h"

QCoro::Task<> AudioEditorPage::exportAudio() {
    if (!m_export.begin()) {
        co_return;
    }
    QPointer<AudioEditorPage> self(this);
    refreshActionBar();

    // What the run needs once the page may be gone: copies, never members.
    FFmpegRunner* runner = m_services.ffmpeg;
    const QString filePath = m_filePath;
    const qint64 durationMs = m_audioDurationMs;
    bool cancelled = false;
    bool leave = false;
    std::unique_ptr<FFmpegStagedOutput> output;
    WorkFileGuard coverMetadata;
    std::optional<QString> failure;
    QString refused;
    bool notReduced = false;
    try {
        if (!runner) {
            throw AppException(QStringLiteral("FFmpeg is not available"));
        }
        AudioExportPlan::ExportSettings settings;
        settings.filePath = filePath;
        settings.trimStartMs = m_trimStartMs;
        settings.trimEndMs = m_trimEndMs;
        settings.currentFormat = m_currentFormat;
        settings.selectedFormat = m_selectedFormat;
        settings.compressionLevel = m_compressionLevel;
        // Read once, before the command: the encoder is handed a rate and channels it takes,
        // the covers are kept, and the output is checked against the same reading.
        auto probing = probeEditInput(*runner, filePath);
        settings.source = co_await std::move(probing);
        if (!self) {
            co_return;
        }
        if (settings.source && settings.source->hasVideo() && !settings.source->hasAudio()) {
            // Nothing to edit as audio: said plainly, before FFmpeg would fail on it.
            refused = AppLocalizations::of(this).mediaVideoOnlyNoAudio();
            throw AppException(refused);
        }
        // A new name that holds another file (not the input under another spelling) is left
        // to that file.
        AudioExportPlan::ExportTarget target =
            AudioExportPlan::target(settings, [filePath](const QString& path) {
                const QFileInfo there(path);
                return (there.exists() || there.isSymLink()) && !isSameFile(path, filePath);
            });
        // FFmpeg writes beside the final file; only a proven output takes its place.
        output = std::make_unique<FFmpegStagedOutput>(target.finalPath, target.workPath, runner);
        // The name it could hold.
        target.workPath = output->stagingPath();
        if (target.formatChange && !isSameFile(target.finalPath, filePath)) {
            // A new name, free when chosen: a file that takes it during the run keeps it.
            output->keepToFreeNames();
        }
        if (OggComments::needed(settings.source, AudioExportPlan::muxerOf(target.outputFormat))) {
            // The cover comments of an Ogg file, which FFmpeg would drop.
            auto writing = OggComments::writeFor(filePath, AppPaths::temporaryDir());
            coverMetadata = co_await std::move(writing);
            if (!self) {
                co_return;
            }
            settings.coverMetadataPath = coverMetadata.path();
        }
        const QStringList arguments = AudioExportPlan::buildArguments(settings, target);
        FFmpegEditShape shape;
        shape.video = false;
        shape.startMs = settings.trimStartMs;
        shape.endMs = settings.trimEndMs;
        shape.knownDurationMs = m_audioDurationMs;

        if (m_export.isCancelling) {
            // The stop came before any session: FFmpeg is never started.
            cancelled = true;
            leave = m_export.leaveAfterCancel;
        } else {
            if (!output->isStagingHeld()) {
                // FFmpeg never writes into a file another instance's sweep may have unlinked.
                throw AppException(
                    output->stagingNotHeld().failureText(QStringLiteral("FFmpeg export failed")));
            }
            auto running = startAudioExportSession(self, runner, arguments);
            const FFmpegSessionResult result = co_await std::move(running);
            if (result.isCancel()) {
                cancelled = true;
                leave = self && m_export.leaveAfterCancel;
                output->discard();
            } else if (const qint64 sizeBefore = QFileInfo(filePath).size();
                       // Another format asked for is a conversion first: its size says
                       // nothing against the source's (an MP3 made WAV is always larger).
                       target.compress && !target.formatChange && result.isSuccess() &&
                       AudioExportPlan::successOutcome(true, sizeBefore,
                                                       QFileInfo(output->stagingPath()).size(),
                                                       settings.trimEndMs - settings.trimStartMs, durationMs)
                               .kind == AudioExportPlan::SuccessKind::notReduced) {
                // A compression that gained nothing never takes the place of the user's file.
                Logger::debug(
                    QStringLiteral("[AudioEditor] The compressed output is not smaller; the file stays"));
                output->discard();
                notReduced = true;
            } else {
                // Read before the file may be replaced in place.
                const FFmpegOutputExpectation expected = expectEditOutput(settings.source, shape);
                auto committing = output->commitIfGood(result, expected);
                const FFmpegOutputResult outcome = co_await std::move(committing);
                if (!outcome.isCommitted()) {
                    Logger::debug(QStringLiteral("FFmpeg error: ") + result.logs);
                    if (outcome.encoderRefused() && self) {
                        // A limit of the chosen format: said in the user's words alone.
                        refused = AppLocalizations::of(this).mediaEncoderRefused();
                    }
                    throw AppException(outcome.failureText(QStringLiteral("FFmpeg export failed")));
                }
                // The input of a format change stays: the host removes it once the record
                // points at the new file.
                const QString finalPath = output->target();
                if (self) {
                    const qint64 sizeAfter = QFileInfo(finalPath).size();
                    const QString message =
                        buildExportSuccessMessage(AudioExportPlan::isCompressionOn(m_compressionLevel),
                                                  sizeBefore, sizeAfter, selectedDurationMs());
                    const EditorOutput edited(finalPath, outcome.probe ? outcome.probe->durationMs : 0,
                                              sizeAfter);
                    auto succeeding = handleSuccessfulExport(edited, message);
                    co_await std::move(succeeding);
                }
            }
        }
    } catch (const std::exception& error) {
        failure = describeException(error);
    }

    if (failure && self && m_export.isCancelling) {
        cancelled = true;
        leave = m_export.leaveAfterCancel;
    }
    // Whatever happened, no half-made file stays beside the user's.
    output.reset();
    coverMetadata.dispose();
    if (!self) {
        co_return;
    }
    if (notReduced && !cancelled) {
        showSnackBar(AppLocalizations::of(this).editorCompressionNotReduced(), AppPalette::amber);
    }
    if (failure && !cancelled) {
        showSnackBar(
            refused.isEmpty() ? AppLocalizations::of(this).editorErrorExportingAudio(*failure) : refused,
            AppPalette::red);
    }
    m_export.end();
    refreshActionBar();
    if (cancelled) {
        if (leave) {
            // After the next frame, so the stopped look is drawn once; closes without a path.
            Motion::after(this, 0, [self] {
                if (self) {
                    spawn(self->closeEditor(std::nullopt), QStringLiteral("AudioEditorPage"));
                }
            });
        } else {
            showSnackBar(AppLocalizations::of(this).editorAudioExportCanceled(), AppPalette::coral);
        }
    }
}

QCoro::Task<FFmpegSessionResult> AudioEditorPage::startAudioExportSession(QPointer<AudioEditorPage> self,
                                                                          FFmpegRunner* runner,
                                                                          QStringList arguments) {
    std::shared_ptr<FFmpegSession> session = runner->start(arguments);
    if (self) {
        self->m_export.adopt(session, runner);
    }
    auto completion = session->completion();
    co_return co_await std::move(completion);
}

QString AudioEditorPage::buildExportSuccessMessage(bool compressed, qint64 inputBytes, qint64 outputBytes,
                                                   qint64 keptMs) const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const AudioExportPlan::SuccessOutcome outcome =
        AudioExportPlan::successOutcome(compressed, inputBytes, outputBytes, keptMs, m_audioDurationMs);
    switch (outcome.kind) {
        case AudioExportPlan::SuccessKind::compressed:
            return l10n.editorAudioCompressedSuccess(formatFileSize(outcome.savedBytes));
        case AudioExportPlan::SuccessKind::notReduced:
            return l10n.editorCompressionNotReduced();
        case AudioExportPlan::SuccessKind::saved:
            break;
    }
    return l10n.editorAudioSavedSuccess();
}

QCoro::Task<> AudioEditorPage::handleSuccessfulExport(EditorOutput output, QString message) {
    QPointer<AudioEditorPage> self(this);
    auto dismiss = dismissStopDialogIfOpen();
    co_await std::move(dismiss);
    if (!self) {
        co_return;
    }
    showSnackBar(message, AppPalette::teal);
    if (ReviewService* review = m_services.review) {
        auto asking = review->isAvailable();
        const bool available = co_await std::move(asking);
        if (available && self) {
            review->requestReview();
        }
    }
    if (self) {
        auto closing = closeEditor(std::move(output));
        co_await std::move(closing);
    }
}
