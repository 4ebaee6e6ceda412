// The export run of the video editor page: the argument list, the FFmpeg session, the stop
// dialog and the run's outcomes.
#include <qcorotimer.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/theme/app_palette.h"
#include "app/theme/app_theme.h"
#include "app/theme/app_theme_context_x.h"
#include "app/theme/app_typography.h"
#include "features/editor/domain/video_export_command.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/video_editor_tokens.h"
#include "infrastructure/service/review_service.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/paragraph_text.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/ffmpeg/ffmpeg_session.h"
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

QCoro::Task<> closeAfterCancel(QPointer<VideoEditorPage> page) {
    if (page) {
        co_await page->closeEditor();
    }
}
}  // namespace

QCoro::Task<> VideoEditorPage::exportVideo() {
    if (m_isExporting) {
        co_return;
    }
    m_isExporting = true;
    m_isCancelling = false;
    m_leaveAfterCancel = false;
    m_cancelBeforeSession = false;
    refresh();

    QPointer<VideoEditorPage> self(this);
    // Everything the run needs once the page may be gone.
    const VideoEditorServices services = m_services;
    QString outputPath;
    QString overlayPath;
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
        outputPath = QDir(documents).filePath(VideoExportCommand::outputFileName(now, *extension));

        // The settings as they are now; the cards stay operable while the run goes on.
        VideoExportCommand::Settings settings;
        settings.inputPath = m_filePath;
        settings.trimStartMs = m_trimStartMs;
        settings.trimEndMs = m_trimEndMs;
        settings.formatKey = formatKey;
        settings.removeAudioTrack = m_removeAudioTrack;
        settings.compressionLevel = m_compressionLevel;
        settings.outputPath = outputPath;
        if (hasWatermark() && m_previewSize && m_previewSize->width() > 0) {
            const QSizeF preview = *m_previewSize;
            const QSize video = m_videoController ? m_videoController->videoSize() : QSize();
            const double scale = video.width() > 0 ? video.width() / preview.width() : 1.0;
            const QPointF box = calculateWatermarkPosition(preview);
            auto rendering = createWatermarkOverlayFile(documents, preview, scale);
            overlayPath = co_await std::move(rendering);
            settings.overlay =
                VideoExportCommand::Overlay{overlayPath, int(box.x() * scale), int(box.y() * scale)};
        }
        const QStringList arguments = VideoExportCommand::build(settings);
        if (self) {
            refresh();
        }
        // A stop confirmed while the list was being made: FFmpeg never starts.
        if (self && m_isCancelling) {
            wasCancelled = true;
            leave = m_leaveAfterCancel;
        } else {
            auto starting = startVideoExportSession(arguments);
            const std::shared_ptr<FFmpegSession> session = co_await std::move(starting);
            auto completion = session->completion();
            const FFmpegSessionResult result = co_await std::move(completion);
            if (result.returnCode == 0) {
                auto checking = isUsableOutput(services.ffmpeg, outputPath);
                const bool usable = co_await std::move(checking);
                if (!usable) {
                    throw AppException(QStringLiteral("FFmpeg produced no output"));
                }
                if (self) {
                    co_await handleSuccessfulExport(outputPath);
                }
            } else if (result.returnCode == kFFmpegCancelCode) {
                wasCancelled = true;
                leave = self && m_leaveAfterCancel;
                deleteFileIfExists(outputPath);
            } else {
                Logger::debug(QStringLiteral("FFmpeg logs: ") + result.logs);
                throw AppException(QStringLiteral("FFmpeg failed with code: ") + result.returnCodeText());
            }
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        if (self && m_isCancelling) {
            wasCancelled = true;
            leave = m_leaveAfterCancel;
        }
        // A failed run leaves nothing half-written behind, as a stopped one does.
        deleteFileIfExists(outputPath);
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
    m_exportSession.reset();
    m_cancelBeforeSession = false;
    m_isExporting = false;
    m_isCancelling = false;
    m_leaveAfterCancel = false;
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

QCoro::Task<std::shared_ptr<FFmpegSession>> VideoEditorPage::startVideoExportSession(QStringList arguments) {
    QPointer<VideoEditorPage> self(this);
    FFmpegRunner* runner = m_services.ffmpeg;
    std::shared_ptr<FFmpegSession> session;
    if (m_services.startSession) {
        auto starting = m_services.startSession(arguments);
        session = co_await std::move(starting);
    } else {
        session = runner->start(arguments);
    }
    if (!session) {
        throw AppException(QStringLiteral("FFmpeg could not be started"));
    }
    if (self) {
        m_exportSession = session;
        // A stop that came before the handle existed cancels it now.
        if (m_cancelBeforeSession || m_isCancelling) {
            m_cancelBeforeSession = false;
            if (runner) {
                runner->cancel(session->id());
            }
        }
    }
    co_return session;
}

QCoro::Task<bool> VideoEditorPage::isUsableOutput(FFmpegRunner* runner, QString outputPath) {
    const QFileInfo info(outputPath);
    if (!info.exists() || info.size() <= 0) {
        co_return false;
    }
    if (!runner) {
        co_return false;
    }
    try {
        auto probing = runner->probe(outputPath);
        const MediaProbe probe = co_await std::move(probing);
        co_return probe.hasVideo();
    } catch (const std::exception& error) {
        Logger::debug(QStringLiteral("Edited video unreadable: ") + errorText(error));
    }
    co_return false;
}

QCoro::Task<> VideoEditorPage::handleSuccessfulExport(QString outputPath) {
    QPointer<VideoEditorPage> self(this);
    co_await dismissStopDialogIfOpen();
    if (!self) {
        co_return;
    }
    showSnackBar(AppLocalizations::of(this).editorVideoSavedTo(outputPath),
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
    co_await closeEditor(outputPath);
}

QCoro::Task<> VideoEditorPage::cancelExport(bool leave) {
    if (!m_isExporting || m_isCancelling) {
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
    m_isCancelling = true;
    m_leaveAfterCancel = leave;
    m_cancelBeforeSession = !m_exportSession;
    refresh();
    if (m_exportSession && m_services.ffmpeg) {
        try {
            m_services.ffmpeg->cancel(m_exportSession->id());
        } catch (const std::exception& error) {
            Logger::debug(QStringLiteral("Error canceling video export: ") + errorText(error));
        }
    }
}

QCoro::Task<bool> VideoEditorPage::showCancelExportDialog(bool leave) {
    if (!m_isExporting || m_isCancelling || m_isStopDialogOpen) {
        co_return false;
    }
    OverlayHost* host = OverlayHost::of(this);
    if (!host) {
        co_return false;
    }
    QPointer<VideoEditorPage> self(this);
    m_isStopDialogOpen = true;
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const QString title = leave ? l10n.editorStopExportAndLeave() : l10n.editorStopExportQuestion();
    const QString message =
        leave ? l10n.editorVideoExportRunningLeave() : l10n.editorVideoExportRunningStop();
    const QString keepText = l10n.editorKeepExporting();
    const QString stopText = leave ? l10n.editorStopAndExit() : l10n.editorStopExport();

    RouteOptions options = RouteOptions::dialog(false);
    options.maxWidth = 440;
    options.inset = QMargins(24, 24, 24, 24);
    options.name = QStringLiteral("videoEditorStopDialog");
    const ContentBuilder builder = [title, message, keepText, stopText](QWidget* parent) -> QWidget* {
        // Light in both themes.
        const QColor black = QColor::fromRgba(AppPalette::black);
        auto* body = new QWidget();
        body->setMinimumWidth(360 - 2 * 22 - 6);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* head = new QHBoxLayout();
        head->setSpacing(14);
        auto* badge =
            new NeoContainer({QColor::fromRgba(AppPalette::coral), 16, false, QMargins(12, 12, 12, 12), 0},
                             new IconView(VideoEditorGlyphs::stop, 28, Qt::white));
        badge->setFixedSize(52, 52);
        head->addWidget(badge, 0, Qt::AlignVCenter);
        auto* titleText = new AppText(title, AppTypography::sora(21, 800).withColor(black));
        titleText->setObjectName(QStringLiteral("stopDialogTitle"));
        titleText->setWordWrap(true);
        head->addWidget(titleText, 1);
        column->addLayout(head);
        column->addSpacing(18);
        auto* messageText = new ParagraphText(
            message,
            AppTypography::sora(14, 600).withHeight(1.55).withColor(QColor::fromRgba(AppPalette::black87)));
        messageText->setObjectName(QStringLiteral("stopDialogMessage"));
        auto* messageBox = new NeoContainer({Qt::white, 20, false, QMargins(18, 18, 18, 18), 0}, messageText);
        column->addWidget(messageBox);
        column->addSpacing(18);
        auto* card = new NeoContainer(
            {QColor::fromRgba(VideoEditorTokens::stopDialog), 28, false, QMargins(22, 22, 22, 22), 6}, body,
            parent);
        card->setObjectName(QStringLiteral("stopDialogCard"));
        QPointer<QWidget> dialog(card);
        const auto button = [&](const QColor& fill, const QColor& ink, const QString& text, bool answer,
                                const QString& name) {
            auto* label = new AppText(text, AppTypography::sora(13, 700).withColor(ink));
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            auto* face = new NeoContainer({fill, 16, true, QMargins(10, 14, 10, 14), 3}, label);
            face->setObjectName(name);
            face->setFocusPolicy(Qt::StrongFocus);
            face->setCursor(Qt::PointingHandCursor);
            face->setOnTap([dialog, answer] {
                if (dialog) {
                    OverlayHost::pop(dialog, QVariant(answer));
                }
            });
            return face;
        };
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(12);
        buttons->addWidget(button(Qt::white, black, keepText, false, QStringLiteral("stopDialogKeep")), 1);
        buttons->addWidget(button(QColor::fromRgba(AppPalette::coral), Qt::white, stopText, true,
                                  QStringLiteral("stopDialogStop")),
                           1);
        column->addLayout(buttons);
        ThemeScope::set(card, AppTheme::light());
        return card;
    };
    auto opened = host->open(options, builder);
    m_stopDialogRoute = host->topRoute();
    const std::optional<QVariant> answer = co_await std::move(opened);
    if (!self) {
        co_return false;
    }
    m_isStopDialogOpen = false;
    m_stopDialogRoute.clear();
    if (answer && answer->toBool()) {
        co_await cancelExport(leave);
        co_return true;
    }
    co_return false;
}
