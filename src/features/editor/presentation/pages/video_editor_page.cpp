/*
 * Builds the video editor page: a preview band, scrollable option cards for trim, watermark, audio
 * removal, compression and output format, and a bar with two action buttons. Editing state lives
 * in the page's members (trim range, position, duration, audio flag, compression level, selected
 * format, export flags). Each setter changes a member and calls refresh, which emits stateChanged
 * and pushes the values into whichever widgets exist. buildContent discards and rebuilds the whole
 * view: first a spinner, then the editor once initVideo has opened the player, or a failure panel.
 * Back navigation goes through a handler registered with the host, which closes at once when idle
 * and otherwise asks to stop the export.
 */
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/stop_export_dialog.h"

#include <qcorotimer.h>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "features/editor/domain/video_editor_labels.h"
#include "features/editor/domain/video_export_command.h"
#include "features/editor/presentation/widgets/editor_card_header.h"
#include "features/editor/presentation/widgets/editor_controls.h"
#include "features/editor/presentation/widgets/editor_load_failure.h"
#include "features/editor/presentation/widgets/video_editor_preview.h"
#include "features/editor/presentation/widgets/video_editor_tokens.h"
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "features/editor/presentation/widgets/watermark_card.h"
#include "features/editor/presentation/widgets/watermark_preview_layer.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/focus_ring_theme.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/responsive_row.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "infrastructure/shared/views/trim_fine_tune_row.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_output_expectation.h"
#include "platform/logging/logger.h"
#include "platform/media/video_controller.h"

namespace {
// A coroutine of its own (not a capturing lambda), so it outlives the handler that started it.
QCoro::Task<> runBackHandler(QPointer<VideoEditorPage> page) {
    // Checked once at the start; after this the running navigation guards itself.
    if (page) {
        co_await page->handleBackNavigation();
    }
}

// Asks to stop without closing afterwards (false), unlike the back path, which passes true.
QCoro::Task<> runStopButton(QPointer<VideoEditorPage> page) {
    if (page) {
        co_await page->showCancelExportDialog(false);
    }
}

// A framed action button of the bar that the keyboard reaches and presses too.
class ActionButton : public NeoContainer {
public:
    // Takes keyboard focus from both Tab and click, so the keyboard can reach the bar's buttons.
    ActionButton(const QColor& color, QWidget* parent)
        : NeoContainer({color, 16, true, QMargins(12, 14, 12, 14), 4}, nullptr, parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void setAction(std::function<void()> action) {
        // A copy is kept for keyPressEvent, since the tap handler given to the container is not
        // reachable from here.
        m_action = action;
        setOnTap(std::move(action));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Space, Return and Enter press the button and are consumed, even when no action is set;
        // other keys go to the container.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            if (m_action) {
                m_action();
            }
            return;
        }
        NeoContainer::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        NeoContainer::paintEvent(event);
        // The ring is drawn only for keyboard focus, so a mouse click leaves no outline.
        if (FocusRing::keyboardFocused(this)) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // Around the face, on the bar: the theme's ring colour reads there in either theme.
            painter.setPen(QPen(FocusRingTheme::of(this).color, 2));
            // One pixel outside the face on each side, so the 2-pixel pen sits on the bar and not
            // over the button colour.
            painter.drawRoundedRect(faceRect().adjusted(-1, -1, 1, 1), 17, 17);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        NeoContainer::focusInEvent(event);
        // Repaints so the focus ring appears or disappears right away.
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        NeoContainer::focusOutEvent(event);
        update();
    }

private:
    // Empty while the button does nothing; keyPressEvent then ignores the keys.
    std::function<void()> m_action;
};

// The label of an action button: an optional small white spinner and the bold white text,
// centred together.
QWidget* buttonLabel(const QString& text, bool spinner) {
    auto* body = new QWidget();
    // Clicks pass through the label to the ActionButton beneath, which owns the tap.
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = new AppText(text, AppTypography::sora(14, 700).withColor(Qt::white));
    // refreshActionBar swaps the whole label widget, and this name lets the label be found inside
    // a button.
    label->setObjectName(QStringLiteral("actionLabel"));
    label->setAlignment(Qt::AlignCenter);
    // With a spinner, equal stretches on both sides keep the spinner and text centred as one
    // group. Without one, the label takes the whole row and centres its own text.
    if (spinner) {
        row->addStretch(1);
        row->addWidget(new CircularProgress(16, 2, Qt::white), 0, Qt::AlignVCenter);
        row->addWidget(label, 0);
        row->addStretch(1);
    } else {
        row->addWidget(label, 1);
    }
    return body;
}
}  // namespace

VideoEditorPage::VideoEditorPage(QString filePath, bool showAppBar, EditorCloseCallback onClose,
                                 EditorBackHandlerRegistration onRegisterBackHandler,
                                 VideoEditorServices services, QWidget* parent)
    : QWidget(parent),
      m_filePath(std::move(filePath)),
      m_showAppBar(showAppBar),
      m_onClose(std::move(onClose)),
      m_onRegisterBackHandler(std::move(onRegisterBackHandler)),
      m_services(std::move(services)),
      m_watermark(new VideoEditorWatermarkState(this)) {
    setObjectName(QStringLiteral("videoEditorPage"));
    // The page paints no background of its own.
    setAutoFillBackground(false);
    // 1. The host awaits this handler instead of navigating away.
    if (m_onRegisterBackHandler) {
        QPointer<VideoEditorPage> self(this);
        m_onRegisterBackHandler([self] { return runBackHandler(self); });
    }
    // 2. Remove audio off, compression off.
    m_removeAudioTrack = false;
    m_compressionLevel = std::clamp(0.0, 0.0, 1.0);
    // 3. The watermark card and layer follow the typing.
    connect(m_watermark, &VideoEditorWatermarkState::changed, this, [this] { refresh(); });
    // The page's single column holds whatever buildContent puts in: spinner, failure panel or
    // editor.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // 5. The format of the input (known before the player can answer).
    m_currentFormat = VideoExportCommand::detectCurrentFormat(m_filePath);
    // The video is not initialized yet, so this first build shows only the loading spinner.
    buildContent();
    // 4. Open the player without waiting, once the page is placed (its messages need the
    // window).
    QTimer::singleShot(0, this, [this] { spawn(initVideo(), QStringLiteral("VideoEditorPage")); });
}

VideoEditorPage::~VideoEditorPage() {
    // Clears the registration so the host no longer awaits a handler of a destroyed page.
    if (m_onRegisterBackHandler) {
        m_onRegisterBackHandler(EditorBackHandler());
    }
    // A running export goes on without the page (it belongs to the FFmpeg layer); the page
    // only drops its handle.
}

QCoro::Task<> VideoEditorPage::initVideo() {
    // Without a player factory nothing is opened and the page keeps its spinner.
    if (!m_services.createVideoController) {
        co_return;
    }
    if (!QFileInfo::exists(m_filePath)) {
        // A record whose file is gone: said as for a file the player cannot open.
        const QString error = AppException(QStringLiteral("No file at ") + m_filePath).text();
        Logger::debug(QStringLiteral("Error initializing video: ") + error);
        showSnackBar(AppLocalizations::of(this).editorErrorLoadingVideo(error), std::nullopt);
        showLoadFailure(LoadFailure::cannotOpen);
        co_return;
    }
    QPointer<VideoEditorPage> self(this);
    // The probe runs only when an FFmpeg service is given. A probe that yields nothing does not
    // stop loading; the player is tried next.
    if (m_services.ffmpeg) {
        // The name can say video for sound alone (an Opus-only .webm), which no player
        // shows as a video: said plainly instead of an empty player error.
        auto probing = probeEditInput(*m_services.ffmpeg, m_filePath);
        const std::optional<MediaProbe> source = co_await std::move(probing);
        // The page may have been closed while the probe ran; no member may be touched then.
        if (!self) {
            co_return;
        }
        // Only a file known to have audio and no video is refused here; a file with neither goes
        // on to the player.
        if (source && !source->hasVideo() && source->hasAudio()) {
            Logger::debug(QStringLiteral("Error initializing video: no video stream in ") + m_filePath);
            showSnackBar(AppLocalizations::of(this).mediaAudioOnlyNoVideo(), std::nullopt);
            showLoadFailure(LoadFailure::audioOnly);
            co_return;
        }
    }
    // The page owns the controller; the preview built later is handed the same pointer.
    m_videoController = m_services.createVideoController(m_filePath);
    VideoController* controller = m_videoController.get();
    try {
        auto initializing = controller->initialize();
        co_await std::move(initializing);
    } catch (const std::exception& error) {
        // Logging uses only the exception, so it is done before checking that the page still
        // exists.
        Logger::debug(QStringLiteral("Error initializing video: ") + QString::fromUtf8(error.what()));
        if (self) {
            showSnackBar(AppLocalizations::of(this).editorErrorLoadingVideo(QString::fromUtf8(error.what())),
                         std::nullopt);
            // Never an endless progress indicator: the page says so and offers the way back.
            showLoadFailure(LoadFailure::cannotOpen);
        }
        co_return;
    }
    // The page may have been closed while the player opened.
    if (!self) {
        co_return;
    }
    // Each player change reaches handleVideoProgress, which tracks position, late durations and
    // looping within the trim.
    connect(controller, &VideoController::changed, this, &VideoEditorPage::handleVideoProgress);
    m_isVideoInitialized = true;
    // A negative duration from the player counts as unknown (0); handleVideoProgress takes the
    // length later if it appears.
    m_videoDurationMs = std::max<qint64>(0, controller->durationMs());
    // The trim starts as the whole video.
    m_trimEndMs = m_videoDurationMs;
    // Replaces the spinner with the full editor, then pushes the state into the new widgets.
    buildContent();
    refresh();
}

// The watermark accessors below all read from the shared VideoEditorWatermarkState, which the card
// and preview layer also use.
TextEditingController* VideoEditorPage::watermarkTextController() const {
    return m_watermark->watermarkTextController();
}

std::optional<QString> VideoEditorPage::watermarkImagePath() const {
    return m_watermark->watermark().image;
}

WatermarkPosition VideoEditorPage::watermarkPosition() const {
    return m_watermark->watermark().position;
}

QPointF VideoEditorPage::customWatermarkOffset() const {
    return m_watermark->watermark().customOffset;
}

double VideoEditorPage::watermarkSize() const {
    return m_watermark->watermark().size;
}

bool VideoEditorPage::hasWatermark() const {
    return m_watermark->watermark().hasWatermark();
}

QCoro::Task<QString> VideoEditorPage::createWatermarkOverlayFile(QString documentsFolder, QSizeF previewSize,
                                                                 double scale) {
    // The failure text is taken first: the page may be gone once the image is drawn.
    const QString failure = AppLocalizations::of(this).editorFailedGenerateWatermark();
    // A local copy of the watermark, so later typing cannot change what is drawn while the file is
    // made.
    const VideoEditorWatermark watermark = m_watermark->watermark();
    auto rendering = watermark.createWatermarkOverlayFile(documentsFolder, previewSize, scale, failure);
    co_return co_await std::move(rendering);
}

QPointF VideoEditorPage::calculateWatermarkPosition(QSizeF previewSize) const {
    return m_watermark->watermark().calculateWatermarkPosition(previewSize);
}

// --- actions ---

void VideoEditorPage::setTrimRange(qint64 startMs, qint64 endMs) {
    // Clamps a requested range to the media. With a total of 10000 ms and a request of
    // 2000..20000, endMs becomes 10000 and startMs stays 2000. If startMs is 9999, it is pulled
    // back to 10000 minus the minimum span, so the range never gets shorter than that span.
    const qint64 total = m_videoDurationMs;
    // Media shorter than the smallest span keeps the whole file.
    if (total <= TrimRange::kMinimumSpanMs) {
        // A total of 0 (duration not yet known) also lands here and gives an empty range.
        m_trimStartMs = 0;
        m_trimEndMs = total;
        refresh();
        return;
    }
    endMs = std::clamp<qint64>(endMs, TrimRange::kMinimumSpanMs, total);
    startMs = std::clamp<qint64>(startMs, 0, endMs - TrimRange::kMinimumSpanMs);
    m_trimStartMs = startMs;
    m_trimEndMs = endMs;
    refresh();
}

// Takes the track's start, end and position as they are, and moves the player to the dragged
// position.
void VideoEditorPage::applyTrimDrag(const TrimDragUpdate& update) {
    m_trimStartMs = update.startMs;
    m_trimEndMs = update.endMs;
    m_currentPositionMs = update.positionMs;
    refresh();
    if (m_videoController) {
        // Not awaited: several seeks may be on their way; the listener follows where they land.
        spawn(m_videoController->seekTo(m_currentPositionMs), QStringLiteral("VideoEditorPage"));
    }
}

void VideoEditorPage::stepTrim(TrimThumb edge, qint64 deltaMs) {
    // TrimRange computes the stepped edge against the other edge (and, for the end, the duration);
    // any other edge value changes nothing but still refreshes.
    if (edge == TrimThumb::start) {
        m_trimStartMs = TrimRange::stepStart(m_trimStartMs, m_trimEndMs, deltaMs);
    } else if (edge == TrimThumb::end) {
        m_trimEndMs = TrimRange::stepEnd(m_trimStartMs, m_trimEndMs, deltaMs, m_videoDurationMs);
    }
    refresh();
}

void VideoEditorPage::setRemoveAudioTrack(bool remove) {
    m_removeAudioTrack = remove;
    refresh();
    // The preview sounds as the export will.
    if (m_videoController) {
        // Volume 0 mutes the preview; it returns to full volume (1) when the switch is turned off.
        m_videoController->setVolume(remove ? 0.0 : 1.0);
    }
}

void VideoEditorPage::setCompressionLevel(double level) {
    // The slider value is clamped to 0..1, so 1.3 is stored as 1.
    m_compressionLevel = std::clamp(level, 0.0, 1.0);
    refresh();
}

void VideoEditorPage::tapFormat(const QString& formatKey) {
    // Tapping the input's own format clears the choice instead of storing a format equal to the
    // input. For example, with an mp4 input, tapping webm selects webm, and tapping mp4 afterwards
    // clears it.
    if (formatKey == m_currentFormat) {
        m_selectedFormat.reset();
    } else {
        m_selectedFormat = formatKey;
    }
    refresh();
}

void VideoEditorPage::togglePlayback() {
    VideoController* controller = m_videoController.get();
    // Taps on the preview before the player is ready do nothing.
    if (!controller || !controller->isInitialized()) {
        return;
    }
    if (controller->isPlaying()) {
        // Not awaited; the changed signal reports the new playing state.
        spawn(controller->pause(), QStringLiteral("VideoEditorPage"));
    } else {
        spawn(controller->play(), QStringLiteral("VideoEditorPage"));
    }
}

void VideoEditorPage::handleVideoProgress() {
    VideoController* controller = m_videoController.get();
    if (!controller || !controller->isInitialized()) {
        return;
    }
    // Some players know the length only after the first frame: take it once it is there,
    // keeping a range the user has not touched whole.
    if (m_videoDurationMs <= 0 && controller->durationMs() > 0) {
        const bool untouched = m_trimStartMs == 0 && m_trimEndMs <= 0;
        m_videoDurationMs = controller->durationMs();
        if (untouched) {
            m_trimEndMs = m_videoDurationMs;
        }
        refresh();
    }
    const qint64 position = controller->positionMs();
    // Playback stays inside the trim: once the position passes the trim end while playing, the
    // preview pauses and returns to the trim start.
    if (controller->isPlaying() && m_trimEndMs > 0 && position >= m_trimEndMs) {
        spawn(resetPreviewToTrimStart(), QStringLiteral("VideoEditorPage"));
        // The position is not stored here; the seek that follows reports the new one.
        return;
    }
    // refresh runs only when the position really moved, since the player may report changes often.
    if (position != m_currentPositionMs) {
        m_currentPositionMs = position;
        refresh();
    }
}

QCoro::Task<> VideoEditorPage::resetPreviewToTrimStart() {
    QPointer<VideoEditorPage> self(this);
    // A guarded pointer, since the page may replace or destroy the controller while the pause is
    // awaited.
    QPointer<VideoController> controller = m_videoController.get();
    if (!controller) {
        co_return;
    }
    auto pausing = controller->pause();
    co_await std::move(pausing);
    if (!self || !controller) {
        co_return;
    }
    // The trim start is read after the pause, so a handle moved in the meantime is honoured.
    auto seeking = controller->seekTo(m_trimStartMs);
    co_await std::move(seeking);
}

// --- close protocol ---

QCoro::Task<> VideoEditorPage::handleBackNavigation() {
    QPointer<VideoEditorPage> self(this);
    // Idle: closes at once without output.
    if (!m_export.isExporting) {
        co_await closeEditor();
        co_return;
    }
    // While a stop is already in progress, the back request is ignored.
    if (!m_export.isCancelling) {
        // A confirmed stop closes the page later, once the export has ended.
        co_await showCancelExportDialog(true);
    }
}

QCoro::Task<> VideoEditorPage::closeEditor(std::optional<EditorOutput> output) {
    QPointer<VideoEditorPage> self(this);
    // Any open stop dialog goes first, so it does not outlive the page being closed.
    co_await dismissStopDialogIfOpen();
    if (!self) {
        co_return;
    }
    // The host removes the page while this runs: keep the callback on the frame.
    const EditorCloseCallback onClose = m_onClose;
    if (onClose) {
        co_await onClose(std::move(output));
    }
}

QCoro::Task<> VideoEditorPage::dismissStopDialogIfOpen() {
    // StopExportDialog gets the export state and the route slot and handles the dialog's closing
    // itself.
    auto dismissing = StopExportDialog::dismiss(this, &m_export, &m_stopDialogRoute);
    co_await std::move(dismissing);
}

// --- views ---

void VideoEditorPage::showSnackBar(const QString& text, std::optional<QColor> background) {
    if (OverlayHost* host = OverlayHost::of(this)) {
        // White text is forced only with a custom background; otherwise the host's default colours
        // apply. Without an overlay host, nothing is shown.
        host->showSnackBar(
            SnackBarRequest(text, background, background ? std::optional<QColor>(Qt::white) : std::nullopt),
            this);
    }
}

QWidget* VideoEditorPage::optionsPanel() const {
    return m_options;
}

OverlayRoute* VideoEditorPage::stopDialog() const {
    return m_stopDialogRoute;
}

QString VideoEditorPage::compressionLabel() const {
    // When the labels give no percentage for the level, the localized Off text is shown.
    return VideoEditorLabels::compressionPercent(m_compressionLevel)
        .value_or(AppLocalizations::of(this).editorOff());
}

void VideoEditorPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A language change rebuilds the view so every text is taken again. The plain spinner has no
    // text and is left alone.
    if (event->type() == QEvent::LanguageChange && (m_content || m_loadFailure)) {
        buildContent();
    }
}

void VideoEditorPage::showLoadFailure(LoadFailure failure) {
    // Stored first, so the rebuild picks the failure panel instead of the spinner.
    m_loadFailure = failure;
    buildContent();
}

std::optional<QString> VideoEditorPage::loadFailure() const {
    if (!m_loadFailure) {
        return std::nullopt;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // Anything other than audio-only reads as a file that cannot be opened.
    return *m_loadFailure == LoadFailure::audioOnly ? l10n.mediaAudioOnlyNoVideo()
                                                    : l10n.editorVideoCannotOpen();
}

QWidget* VideoEditorPage::buildLoadFailure() {
    QPointer<VideoEditorPage> self(this);
    auto* failure = new EditorLoadFailure(
        [self] { spawn(runBackHandler(self), QStringLiteral("VideoEditorPage")); }, this);
    failure->setObjectName(QStringLiteral("videoEditorLoadFailure"));
    failure->setTexts(loadFailure().value_or(QString()), AppLocalizations::of(this).editorBack());
    return failure;
}

void VideoEditorPage::buildContent() {
    // Both the spinner/failure slot and the editor are removed; deleteLater keeps it safe to call
    // from inside their own signal handlers.
    if (m_loading) {
        m_loading->hide();
        m_loading->deleteLater();
        m_loading = nullptr;
    }
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
        // Every widget pointer is cleared with the content, so refresh never touches a widget that
        // is about to be deleted.
        m_preview = nullptr;
        m_options = nullptr;
        m_actionBar = nullptr;
        m_trimPill = nullptr;
        m_trimTrack = nullptr;
        m_fineTune = nullptr;
        m_audioIcon = nullptr;
        m_audioSwitch = nullptr;
        m_compressionLabel = nullptr;
        m_compressionSlider = nullptr;
        m_formatChips = nullptr;
        m_formatChipList.clear();
        m_watermarkCard = nullptr;
    }
    // The failure panel takes the spinner's slot (m_loading), so the next rebuild removes it the
    // same way.
    if (!m_isVideoInitialized && m_loadFailure) {
        m_loading = buildLoadFailure();
        m_layout->addWidget(m_loading);
        m_loading->show();
        return;
    }
    if (!m_isVideoInitialized) {
        auto* loading = new QWidget(this);
        auto* box = new QVBoxLayout(loading);
        box->addStretch(1);
        box->addWidget(new CircularProgress(36, 4), 0, Qt::AlignCenter);
        box->addStretch(1);
        m_loading = loading;
        m_layout->addWidget(loading);
        loading->show();
        return;
    }
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("videoEditorContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The preview band takes two fifths of the height, the options the other three.
    column->addWidget(buildPreviewBand(), 2);
    column->addWidget(buildOptions(), 3);
    column->addWidget(buildActionBar(), 0);
    m_content = content;
    m_layout->addWidget(content);
    // Shown now, not on a later turn of the loop: the controls exist once the page says so.
    content->show();
    refresh();
}

QWidget* VideoEditorPage::buildPreviewBand() {
    QPointer<VideoEditorPage> self(this);
    // The preview gets the controller, the fitted video size it reports is stored for the
    // watermark, and its tap toggles playback.
    m_preview = new VideoEditorPreview(
        m_videoController.get(),
        [self](QSizeF fitted) {
            if (self) {
                self->m_previewSize = fitted;
            }
        },
        [self] {
            if (self) {
                self->togglePlayback();
            }
        });
    m_preview->setObjectName(QStringLiteral("videoEditorPreview"));
    // The overlay layer reads the same watermark state as the card, so typing shows on the video
    // at once.
    m_preview->setOverlayLayer(new WatermarkPreviewLayer(m_watermark));
    // The preview band never shrinks below 80 pixels.
    m_preview->setMinimumHeight(80);
    return m_preview;
}

NeoContainer* VideoEditorPage::buildCard(QWidget* body) {
    // A rounded card with inner padding, whose colour follows the card surface of the current
    // theme.
    auto* card = new NeoContainer({QColor(), 22, false, QMargins(18, 18, 18, 18), 4}, body);
    card->setSurfaceColor(&AppSurfaces::card);
    return card;
}

QWidget* VideoEditorPage::buildCardHeader(char16_t icon, const QString& title, const QString& subtitle,
                                          QWidget* trailing) {
    // The icon sits on a sunflower tile in black, whatever the theme.
    auto* tile =
        new NeoContainer({QColor::fromRgba(AppPalette::sunflower), 12, false, QMargins(7, 7, 7, 7), 2},
                         new IconView(icon, 20, QColor::fromRgba(AppPalette::black)));
    auto* titles = new QWidget();
    auto* texts = new QVBoxLayout(titles);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* titleText = new AppText(title, AppTypography::sora(16, 800));
    titleText->setWordWrap(true);
    texts->addWidget(titleText);
    // An empty subtitle adds no second line.
    if (!subtitle.isEmpty()) {
        auto* sub = new AppText(subtitle, AppTypography::sora(12, 500), nullptr, AppText::Tone::Secondary);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    return new EditorCardHeader(tile, titles, trailing, 12, Qt::AlignVCenter);
}

QWidget* VideoEditorPage::buildOptions() {
    // The options scroll as one column when the cards do not fit the three fifths they get.
    auto* options = new TransparentScrollArea();
    options->setObjectName(QStringLiteral("videoEditorOptions"));
    m_options = options;
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(VideoEditorTokens::kOptionsSideInset, 18, VideoEditorTokens::kOptionsSideInset,
                               18);
    column->setSpacing(VideoEditorTokens::kCardGap);
    column->addWidget(buildTrimSection());
    // The watermark card is added only when its builder returns one.
    if (QWidget* watermark = buildWatermarkSection()) {
        column->addWidget(watermark);
    }
    column->addWidget(buildRemoveAudioSection());
    column->addWidget(buildCompressionSection());
    column->addWidget(buildFormatSection());
    column->addStretch(1);
    // The content fills the window's width, and the stretch below the cards keeps them at the top.
    options->setContent(inner, TransparentScrollArea::ContentFill::window);
    return m_options;
}

QWidget* VideoEditorPage::buildTrimSection() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Shows the length of the current selection, end minus start.
    m_trimPill = new AppText(VideoEditorLabels::formatTrimSelection(m_trimEndMs - m_trimStartMs),
                             AppTypography::sora(12, 700).withColor(Qt::white));
    // Room for the widest usual length, so the pill does not jump while a handle moves.
    m_trimPill->setMinimumWidth(
        QFontMetrics(m_trimPill->font()).horizontalAdvance(QStringLiteral("00:00.00")) + 4);
    m_trimPill->setObjectName(QStringLiteral("trimSelectionPill"));
    m_trimPill->setAlignment(Qt::AlignCenter);
    auto* pill = new NeoContainer(
        {QColor::fromRgba(AppPalette::trimNavy), 12, false, QMargins(10, 5, 10, 5), 0}, m_trimPill);
    column->addWidget(buildCardHeader(MaterialIcons::contentCut, l10n.editorTitleVideo(), QString(), pill));

    QPointer<VideoEditorPage> self(this);
    // The track and the fine-tune row both use the haptics service when they move.
    m_trimTrack = new TrimTrackView(m_services.haptics);
    m_trimTrack->setObjectName(QStringLiteral("videoTrimTrack"));
    m_trimTrack->setOnRangeDragged([self](const TrimDragUpdate& update) {
        if (self) {
            self->applyTrimDrag(update);
        }
    });
    column->addWidget(m_trimTrack);
    // Brings the gap between the track and the fine-tune row down to 8 pixels. The column spacing
    // is 16, so 8 − 16 = −8 is added, and 16 − 8 leaves 8.
    column->addSpacing(8 - column->spacing());
    m_fineTune = new TrimFineTuneRow(
        l10n.editorStart(), l10n.editorEnd(),
        [self](TrimThumb edge, qint64 deltaMs) {
            if (self) {
                self->stepTrim(edge, deltaMs);
            }
        },
        m_services.haptics);
    m_fineTune->setObjectName(QStringLiteral("videoTrimFineTune"));
    column->addWidget(m_fineTune);
    auto* card = buildCard(body);
    card->setObjectName(QStringLiteral("trimCard"));
    return card;
}

QWidget* VideoEditorPage::buildWatermarkSection() {
    WatermarkCard::Services services;
    services.picker = m_services.imagePicker;
    services.temporaryFolder = m_services.temporaryFolder;
    // The card edits the shared watermark state, with the image picker and temporary folder handed
    // through.
    m_watermarkCard = new WatermarkCard(m_watermark, std::move(services));
    auto* card = buildCard(m_watermarkCard);
    card->setObjectName(QStringLiteral("watermarkCard"));
    return card;
}

QWidget* VideoEditorPage::buildRemoveAudioSection() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QPointer<VideoEditorPage> self(this);
    // The switch starts from the current flag, so a rebuild keeps it.
    m_audioSwitch = new EditorSwitch(m_removeAudioTrack, [self](bool on) {
        if (self) {
            self->setRemoveAudioTrack(on);
        }
    });
    m_audioSwitch->setObjectName(QStringLiteral("removeAudioSwitch"));
    m_audioIcon = new IconView(VideoEditorGlyphs::volumeUp, 24);
    auto* titles = new QWidget();
    auto* texts = new QVBoxLayout(titles);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* title = new AppText(l10n.galleryToolRemoveAudioTitle(), AppTypography::sora(16, 800));
    title->setWordWrap(true);
    texts->addWidget(title);
    auto* line = new AppText(l10n.galleryExportVideoWithoutSound(), AppTypography::sora(12, 500), nullptr,
                             AppText::Tone::Secondary);
    line->setWordWrap(true);
    texts->addWidget(line);
    auto* card = buildCard(new EditorCardHeader(m_audioIcon, titles, m_audioSwitch, 12, Qt::AlignVCenter));
    card->setObjectName(QStringLiteral("removeAudioCard"));
    return card;
}

QWidget* VideoEditorPage::buildCompressionSection() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QPointer<VideoEditorPage> self(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The label is wide enough for "100%", so it does not change width as the slider moves.
    m_compressionLabel = new AppText(compressionLabel(), AppTypography::sora(15, 800));
    m_compressionLabel->setMinimumWidth(
        QFontMetrics(m_compressionLabel->font()).horizontalAdvance(QStringLiteral("100%")) + 4);
    m_compressionLabel->setObjectName(QStringLiteral("compressionLevelLabel"));
    column->addWidget(buildCardHeader(MaterialIcons::compress, l10n.galleryToolCompressTitle(),
                                      l10n.editorTuneQualityFileSize(), m_compressionLabel));
    auto* inner = new NeoContainer({QColor(), 16, false, QMargins(14, 12, 14, 10), 0});
    inner->setSurfaceColor(&AppSurfaces::cardMuted);
    auto* innerBody = new QWidget();
    // A scale of the media: "Best quality" (0, "Off") at the left in every language, over the
    // knob's place there.
    DirectionRules::keepMediaScaleLeftToRight(innerBody);
    auto* innerColumn = new QVBoxLayout(innerBody);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->setSpacing(6);
    // The slider's two ends side by side; where a long word leaves no room for both, the far
    // end goes below, still at its own side.
    auto* ends = new ResponsiveRow(12);
    auto* best = new AppText(l10n.galleryBestQuality(), AppTypography::sora(11, 700), nullptr,
                             AppText::Tone::Secondary);
    auto* smallest = new AppText(l10n.gallerySmallestFile(), AppTypography::sora(11, 700), nullptr,
                                 AppText::Tone::Secondary);
    // The far end is aligned to the trailing side, whether beside the first one or below it.
    smallest->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    best->setObjectName(QStringLiteral("compressionBestQuality"));
    smallest->setObjectName(QStringLiteral("compressionSmallestFile"));
    // Each end takes half the row and wraps there in a narrow window rather than widen it.
    for (AppText* end : {best, smallest}) {
        end->setWordWrap(true);
        end->setMinimumWidth(0);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        end->setSizePolicy(policy);
    }
    ends->addWidget(best);
    ends->addWidget(smallest);
    innerColumn->addWidget(ends);
    m_compressionSlider = new EditorSlider([self](double value) {
        if (self) {
            self->setCompressionLevel(value);
        }
    });
    // The slider starts at the stored level, so a rebuild does not reset it.
    m_compressionSlider->setValue(m_compressionLevel);
    m_compressionSlider->setObjectName(QStringLiteral("compressionSlider"));
    innerColumn->addWidget(m_compressionSlider);
    inner->setChild(innerBody);
    column->addWidget(inner);
    auto* card = buildCard(body);
    card->setObjectName(QStringLiteral("compressionCard"));
    return card;
}

QWidget* VideoEditorPage::buildFormatSection() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QPointer<VideoEditorPage> self(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(
        buildCardHeader(MaterialIcons::swapHoriz, l10n.editorFormatConversion(), QString(), nullptr));
    auto* inner = new NeoContainer({QColor(), 16, false, QMargins(12, 12, 12, 12), 0});
    inner->setSurfaceColor(&AppSurfaces::cardMuted);
    m_formatChips = new EditorChipWrap();
    m_formatChips->setObjectName(QStringLiteral("formatChips"));
    // One chip per export format; only the key is used, not the extension.
    for (const auto& [key, extension] : VideoExportCommand::formats()) {
        Q_UNUSED(extension);
        // Each lambda gets its own copy of the key to pass to tapFormat.
        const QString chipKey = key;
        auto* chip = new EditorFormatChip(key, [self, chipKey] {
            if (self) {
                self->tapFormat(chipKey);
            }
        });
        chip->setObjectName(QStringLiteral("formatChip_") + key);
        // The chip of the format the export will produce starts selected; refresh keeps this in
        // step.
        chip->setSelected(key == outputFormat());
        m_formatChips->addChip(chip);
        // Kept so refresh can update the selection without searching the wrapper.
        m_formatChipList.append(chip);
    }
    inner->setChild(m_formatChips);
    column->addWidget(inner);
    auto* card = buildCard(body);
    card->setObjectName(QStringLiteral("formatCard"));
    return card;
}

QWidget* VideoEditorPage::buildActionBar() {
    // The card surface with a soft shadow above.
    auto* bar = new EditorSurfacePanel(&AppSurfaces::card, true);
    bar->setObjectName(QStringLiteral("videoEditorActionBar"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(16, 12, 16, 14);
    // Side by side in equal widths while both labels fit whole, else one below the other.
    auto* row = new ResponsiveRow(16);
    row->setObjectName(QStringLiteral("editorActionRow"));
    // The buttons are found again by these object names in refreshActionBar, so the names must
    // stay as they are.
    auto* left = new ActionButton(QColor::fromRgba(AppPalette::coral), bar);
    left->setObjectName(QStringLiteral("editorLeftButton"));
    auto* right = new ActionButton(QColor::fromRgba(AppPalette::teal), bar);
    right->setObjectName(QStringLiteral("editorExportButton"));
    row->addWidget(left);
    row->addWidget(right);
    column->addWidget(row);
    m_actionBar = bar;
    // Fills the labels and actions straight away, before the bar is shown.
    refreshActionBar();
    return bar;
}

void VideoEditorPage::refreshActionBar() {
    if (!m_actionBar) {
        return;
    }
    m_actionBar->update();
    // Looked up by name, since the bar keeps no member per button.
    auto* left =
        static_cast<ActionButton*>(m_actionBar->findChild<NeoContainer*>(QStringLiteral("editorLeftButton")));
    auto* right = static_cast<ActionButton*>(
        m_actionBar->findChild<NeoContainer*>(QStringLiteral("editorExportButton")));
    if (!left || !right) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QPointer<VideoEditorPage> self(this);
    QString leftText;
    QString rightText;
    bool leftSpinner = false;
    bool rightSpinner = false;
    std::function<void()> leftAction;
    std::function<void()> rightAction;
    // Three states. When idle, the buttons go back and export. While exporting, the left button
    // stops and the right shows a spinner with no action. While stopping, both show a spinner and
    // neither acts.
    if (!m_export.isExporting) {
        leftText = l10n.editorBack();
        rightText = l10n.editorExport();
        leftAction = [self] {
            if (self) {
                spawn(self->handleBackNavigation(), QStringLiteral("VideoEditorPage"));
            }
        };
        rightAction = [self] {
            if (self) {
                spawn(self->exportVideo(), QStringLiteral("VideoEditorPage"));
            }
        };
    } else if (!m_export.isCancelling) {
        leftText = l10n.editorStopExport();
        rightText = l10n.editorExporting();
        rightSpinner = true;
        leftAction = [self] {
            if (self) {
                spawn(runStopButton(self), QStringLiteral("VideoEditorPage"));
            }
        };
    } else {
        leftText = l10n.editorStopping();
        rightText = l10n.editorStopping();
        leftSpinner = true;
        rightSpinner = true;
    }
    const auto apply = [](ActionButton* button, const QString& text, bool spinner,
                          std::function<void()> action) {
        const QString current = button->property("labelKey").toString();
        // The key joins the text with a spinner marker, for example "Stopping|s". The label widget
        // is replaced only when the text or the spinner really changes, not on every refresh.
        const QString key = text + (spinner ? QStringLiteral("|s") : QString());
        if (current != key) {
            QWidget* old = button->child();
            button->setChild(buttonLabel(text, spinner));
            if (old) {
                old->hide();
                // The old label is taken off the button before its deferred delete, so it cannot
                // show or take space meanwhile.
                old->setParent(nullptr);
                old->deleteLater();
            }
            button->setProperty("labelKey", key);
            // The accessible name follows the visible text.
            button->setAccessibleName(text);
        }
        // A button that does nothing now (the export button while exporting) shows no hand:
        // Tab passes it by as well.
        if (action) {
            button->setCursor(Qt::PointingHandCursor);
        } else {
            button->unsetCursor();
        }
        button->setAction(std::move(action));
    };
    apply(left, leftText, leftSpinner, std::move(leftAction));
    apply(right, rightText, rightSpinner, std::move(rightAction));
}

void VideoEditorPage::refresh() {
    // Emitted on every change, even before the editor widgets exist.
    Q_EMIT stateChanged();
    // Before the editor is built, only the signal is sent.
    if (!m_content) {
        return;
    }
    if (m_trimPill) {
        // Same text as at build: the selection length, end minus start.
        m_trimPill->setText(VideoEditorLabels::formatTrimSelection(m_trimEndMs - m_trimStartMs));
    }
    if (m_trimTrack) {
        m_trimTrack->setDurationMs(m_videoDurationMs);
        m_trimTrack->setRange(m_trimStartMs, m_trimEndMs);
        m_trimTrack->setPositionMs(m_currentPositionMs);
    }
    if (m_audioIcon) {
        m_audioIcon->setGlyph(m_removeAudioTrack ? MaterialIcons::volumeOff : VideoEditorGlyphs::volumeUp);
        // Coral marks a muted track; an invalid colour leaves the icon's default.
        m_audioIcon->setColor(m_removeAudioTrack ? QColor::fromRgba(AppPalette::coral) : QColor());
    }
    if (m_audioSwitch) {
        m_audioSwitch->setChecked(m_removeAudioTrack);
    }
    if (m_compressionLabel) {
        m_compressionLabel->setText(compressionLabel());
    }
    if (m_compressionSlider) {
        m_compressionSlider->setValue(m_compressionLevel);
    }
    if (m_formatChips) {
        // The output format is worked out once and each chip is compared with it, so exactly the
        // matching chip is selected.
        const QString output = outputFormat();
        for (EditorFormatChip* chip : m_formatChipList) {
            chip->setSelected(chip->key() == output);
        }
    }
    // Kept last, so the buttons reflect the export state after every change.
    refreshActionBar();
}
