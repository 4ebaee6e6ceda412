/*
 * Builds the audio editor page and runs everything except the export itself: loading the file into
 * the preview player, learning its length (from the player or, after a grace period, from
 * ffprobe), the trim, playback, compression and format controls, and leaving the page. Player
 * signals feed onDuration and onPosition, which set the trim range and redraw. In this file, only
 * onDuration marks the audio as initialized and only showLoadFailure marks it as failed, and each
 * of them refuses to act once the other has. Leaving goes through handleBackNavigation, which
 * closes at once when idle or opens the stop dialog during an export; closeEditor dismisses that
 * dialog before handing the output to the host.
 */
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/widgets/stop_export_dialog.h"

#include <QCoroTimer>
#include <QEvent>
#include <QFileInfo>
#include <QStackedLayout>
#include <QTimer>
#include <algorithm>

#include "features/editor/domain/audio_export_plan.h"
#include "features/editor/presentation/widgets/editor_load_failure.h"
#include "infrastructure/shared/format/file_size_text.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_output_expectation.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/logging/logger.h"
#include "platform/media/audio_preview_player.h"

namespace {
// Coroutines of their own (not capturing lambdas), so they outlive the call that started them.
QCoro::Task<> runBackHandler(QPointer<AudioEditorPage> page) {
    // The page may be destroyed before the host calls the handler; the QPointer then turns the
    // call into nothing.
    if (page) {
        co_await page->handleBackNavigation();
    }
}

// How long the player may take to report a length before ffprobe is asked instead.
constexpr auto kDurationGrace = std::chrono::milliseconds(1500);
}  // namespace

AudioEditorPage::AudioEditorPage(QString filePath, bool showAppBar, EditorCloseCallback onClose,
                                 EditorBackHandlerRegistration onRegisterBackHandler,
                                 AudioEditorServices services, QWidget* parent)
    : QWidget(parent),
      m_filePath(std::move(filePath)),
      m_onClose(std::move(onClose)),
      m_onRegisterBackHandler(std::move(onRegisterBackHandler)),
      m_services(std::move(services)) {
    Q_UNUSED(showAppBar);  // the page never draws a title bar of its own
    setObjectName(QStringLiteral("AudioEditorPage"));
    // With no player factory, m_player stays empty, and initAudio reports this as "No audio
    // player".
    if (m_services.createPlayer) {
        m_player = m_services.createPlayer();
    }
    buildContent();
    if (m_onRegisterBackHandler) {
        QPointer<AudioEditorPage> self(this);
        // The registered handler holds a QPointer, not this, so a call made after destruction does
        // nothing; the destructor also replaces it with an empty handler.
        m_onRegisterBackHandler([self] { return runBackHandler(self); });
    }
    m_compressionLevel = 0;
    // Both run on after the constructor returns; a failure in initAudio can arrive before the page
    // is placed in a window.
    spawn(loadOriginalFileSize(), QStringLiteral("AudioEditorPage"));
    spawn(initAudio(), QStringLiteral("AudioEditorPage"));
    // Once the page is placed: a file read at once (its library loaded, the file in the disk
    // cache) would otherwise be said before there is a window to say it in.
    QTimer::singleShot(0, this, [this] { spawn(sayWhenNoAudio(), QStringLiteral("AudioEditorPage")); });
    m_currentFormat = AudioExportPlan::detectCurrentFormat(m_filePath);
    refreshFormats();
}

AudioEditorPage::~AudioEditorPage() {
    if (m_onRegisterBackHandler) {
        // An empty handler tells the host to stop calling back into this page.
        m_onRegisterBackHandler(EditorBackHandler());
    }
    // A running export is not stopped: it finishes the file and touches nothing else.
    if (m_player) {
        // Disconnected first, so that stop() emits nothing into a page that is being destroyed.
        m_player->disconnect(this);
        m_player->stop();
    }
}

qint64 AudioEditorPage::selectedDurationMs() const {
    // An inverted or empty range counts as a kept length of 0, never a negative one.
    return m_trimStartMs < m_trimEndMs ? m_trimEndMs - m_trimStartMs : 0;
}

void AudioEditorPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        // A new parent can bring a different inherited palette, so both cases restyle.
        restyle();
    }
    QWidget::changeEvent(event);
}

// --- loading ---

QCoro::Task<> AudioEditorPage::loadOriginalFileSize() {
    QPointer<AudioEditorPage> self(this);
    const QFileInfo info(m_filePath);
    // A missing path or a directory is only logged, and m_inputFileSize keeps its value, so the
    // estimate has no input size to work from.
    if (!info.exists() || !info.isFile()) {
        Logger::debug(QStringLiteral("Error reading original file size: ") +
                      AppException(QStringLiteral("No file at ") + m_filePath).text());
        co_return;
    }
    if (self) {
        m_inputFileSize = info.size();
        refreshEstimate();
    }
}

QCoro::Task<> AudioEditorPage::sayWhenNoAudio() {
    // Without FFmpeg the check is skipped silently.
    if (!m_services.ffmpeg) {
        co_return;
    }
    QPointer<AudioEditorPage> self(this);
    auto probing = probeEditInput(*m_services.ffmpeg, m_filePath);
    const std::optional<MediaProbe> source = co_await std::move(probing);
    // Only a file with video and no audio is reported here; a probe that gives no result says
    // nothing.
    if (self && source && source->hasVideo() && !source->hasAudio()) {
        // A background of 0 means no colour of its own (see showSnackBar).
        showSnackBar(AppLocalizations::of(this).mediaVideoOnlyNoAudio(), 0);
    }
}

QCoro::Task<> AudioEditorPage::initAudio() {
    QPointer<AudioEditorPage> self(this);
    QString failure;
    if (!m_player) {
        failure = QStringLiteral("No audio player");
    } else {
        try {
            auto loading = m_player->setFilePath(m_filePath);
            co_await std::move(loading);
        } catch (const std::exception& error) {
            failure = describeException(error);
        }
    }
    if (!failure.isEmpty()) {
        Logger::debug(QStringLiteral("Error initializing audio: ") + failure);
        if (self) {
            // A file that is gone fails at once, still inside the constructor, before the page
            // is placed in the window: the message waits for the next turn of the loop.
            const QString text = AppLocalizations::of(this).editorErrorLoadingAudio(failure);
            QTimer::singleShot(0, this, [this, text] { showSnackBar(text, 0); });
            // Never an endless progress indicator: the page says so and offers the way back.
            showLoadFailure();
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The signals are connected only after loading succeeds, so a page that failed to load never
    // reacts to the player.
    connect(m_player.get(), &AudioPreviewPlayer::durationChanged, this, &AudioEditorPage::onDuration);
    connect(m_player.get(), &AudioPreviewPlayer::positionChanged, this, &AudioEditorPage::onPosition);
    connect(m_player.get(), &AudioPreviewPlayer::playerStateChanged, this,
            &AudioEditorPage::refreshPlayButton);
    connect(m_player.get(), &AudioPreviewPlayer::playbackFailed, this, [this](const QString& error) {
        showSnackBar(AppLocalizations::of(this).editorCannotPlayAudio(error), 0);
        refreshPlayButton();
    });
    // The current length counts as the first duration event.
    onDuration(m_player->durationMs());
    // Still no length after the first reading: wait out the grace period and then fall back to
    // ffprobe.
    if (!m_isAudioInitialized) {
        co_await useProbedDurationIfNone();
    }
}

QCoro::Task<> AudioEditorPage::useProbedDurationIfNone() {
    // Some files (ADTS .aac) never get a length from the player: ask ffprobe, so the page
    // does not wait for ever.
    QPointer<AudioEditorPage> self(this);
    auto grace = QCoro::sleepFor(kDurationGrace);
    co_await std::move(grace);
    // The player may report a length during the grace period; that sets m_isAudioInitialized, and
    // the probe is skipped.
    if (!self || m_isAudioInitialized || !m_services.ffmpeg) {
        co_return;
    }
    FFmpegRunner* runner = m_services.ffmpeg;
    const QString path = m_filePath;
    qint64 probed = 0;
    bool unreadable = false;
    try {
        auto probing = runner->probe(path);
        const MediaProbe probe = co_await std::move(probing);
        probed = probe.durationMs;
    } catch (const std::exception& error) {
        Logger::debug(QStringLiteral("Error initializing audio: ") + describeException(error));
        unreadable = true;
    }
    // Checked again, because the player may have reported a length while ffprobe was running.
    if (!self || m_isAudioInitialized) {
        co_return;
    }
    // A probe that reads the file but returns a length of 0 leaves the page waiting, with no
    // failure shown; only a probe that throws shows the failure view.
    if (probed > 0) {
        onDuration(probed);
    } else if (unreadable) {
        // The player gave no length and FFmpeg cannot read the file: nothing could be cut or
        // written from it.
        showLoadFailure();
    }
}

void AudioEditorPage::showLoadFailure() {
    // Once a length has arrived, a later failure never replaces the content, and a second failure
    // adds no second view.
    if (m_isAudioInitialized || m_loadFailed) {
        return;
    }
    m_loadFailed = true;
    QPointer<AudioEditorPage> self(this);
    // The failure view's way back runs the same back handler the host uses, through a QPointer so
    // that it does nothing once the page is gone.
    m_failure =
        new EditorLoadFailure([self] { spawn(runBackHandler(self), QStringLiteral("AudioEditorPage")); });
    m_failure->setObjectName(QStringLiteral("audioEditorLoadFailure"));
    m_stack->addWidget(m_failure);
    m_stack->setCurrentWidget(m_failure);
    retranslate();
}

std::optional<QString> AudioEditorPage::loadFailure() const {
    // A message exists only after showLoadFailure has run.
    if (!m_loadFailed) {
        return std::nullopt;
    }
    return AppLocalizations::of(this).editorAudioCannotOpen();
}

void AudioEditorPage::onDuration(qint64 durationMs) {
    // A file found unreadable stays so: nothing can be written from it.
    if (durationMs <= 0 || m_loadFailed) {
        return;
    }
    m_audioDurationMs = durationMs;
    // Each new length resets the end to the whole file, and the start is kept but pulled in. For
    // example, a start of 90 000 with a new length of 60 000 becomes 60 000.
    m_trimEndMs = durationMs;
    m_trimStartMs = std::min(m_trimStartMs, m_trimEndMs);
    m_isAudioInitialized = true;
    m_stack->setCurrentWidget(m_content);
    refreshTrim();
    refreshEstimate();
}

void AudioEditorPage::onPosition(qint64 positionMs) {
    // Reaching the trim end during playback pauses and seeks back to trimStart instead of
    // recording the position. For example, with the end at 30 000, a position of 30 010 resets the
    // preview.
    if (m_player && m_player->isPlaying() && m_trimEndMs > 0 && positionMs >= m_trimEndMs) {
        spawn(resetPreviewToTrimStart(), QStringLiteral("AudioEditorPage"));
        return;
    }
    m_currentPositionMs = positionMs;
    refreshTrim();
}

QCoro::Task<> AudioEditorPage::resetPreviewToTrimStart() {
    if (!m_player) {
        co_return;
    }
    m_player->pause();
    m_player->seek(m_trimStartMs);
}

// --- the trim card's actions ---

void AudioEditorPage::setTrimRange(qint64 startMs, qint64 endMs) {
    // Stored as given, with no clamping; stepTrim is the path that keeps the bounds through
    // TrimRange.
    m_trimStartMs = startMs;
    m_trimEndMs = endMs;
    refreshTrim();
    refreshEstimate();
}

void AudioEditorPage::stepTrim(TrimThumb edge, qint64 deltaMs) {
    if (edge == TrimThumb::start) {
        m_trimStartMs = TrimRange::stepStart(m_trimStartMs, m_trimEndMs, deltaMs);
    } else if (edge == TrimThumb::end) {
        m_trimEndMs = TrimRange::stepEnd(m_trimStartMs, m_trimEndMs, deltaMs, m_audioDurationMs);
    }
    refreshTrim();
    refreshEstimate();
}

QCoro::Task<> AudioEditorPage::seekPreviewBy(qint64 deltaMs) {
    if (!m_player) {
        co_return;
    }
    // The current position counts only inside the kept range, ends included; otherwise the step
    // starts from trimStart. For example, with a range of 10 000 to 20 000, a position of 5 000
    // and a step of +2 000, the target is 12 000 before TrimRange::clampOrKeep.
    const bool inside = m_trimStartMs <= m_currentPositionMs && m_currentPositionMs <= m_trimEndMs;
    const qint64 base = inside ? m_currentPositionMs : m_trimStartMs;
    m_player->seek(TrimRange::clampOrKeep(base + deltaMs, m_trimStartMs, m_trimEndMs));
}

QCoro::Task<> AudioEditorPage::togglePlayback() {
    if (!m_player) {
        co_return;
    }
    try {
        if (m_player->isPlaying()) {
            m_player->pause();
        } else {
            // Unlike seekPreviewBy, this test excludes the end. Pressing play while at the end
            // therefore restarts from trimStart, instead of being stopped at once by onPosition.
            const bool inside = m_trimStartMs <= m_currentPositionMs && m_currentPositionMs < m_trimEndMs;
            m_player->seek(inside ? m_currentPositionMs : m_trimStartMs);
            m_player->play();
        }
    } catch (const std::exception& error) {
        showSnackBar(AppLocalizations::of(this).editorCannotPlayAudio(describeException(error)), 0);
    }
    // Runs whether or not playback threw, so the button matches the player's state.
    refreshPlayButton();
}

void AudioEditorPage::setCompressionLevel(double level) {
    // The export reads m_compressionLevel too, so both the estimate and the export only ever see a
    // value from 0 to 1.
    m_compressionLevel = std::clamp(level, 0.0, 1.0);
    refreshEstimate();
}

void AudioEditorPage::selectFormat(const QString& key) {
    // Picking the file's own format clears the choice, so a format is stored only when it differs
    // from the file's current one.
    if (key == m_currentFormat) {
        m_selectedFormat.reset();
    } else {
        m_selectedFormat = key;
    }
    refreshFormats();
}

QString AudioEditorPage::estimatedOutputLabel() const {
    const auto estimate = AudioExportPlan::estimateOutputBytes(m_inputFileSize, m_audioDurationMs,
                                                               selectedDurationMs(), m_compressionLevel);
    // "--" is shown when AudioExportPlan cannot make an estimate.
    return estimate ? formatFileSize(*estimate) : QStringLiteral("--");
}

QString AudioEditorPage::estimatedSavingsLabel() const {
    return AudioExportPlan::savingsLabel(m_inputFileSize, m_audioDurationMs, selectedDurationMs(),
                                         m_compressionLevel);
}

QString AudioEditorPage::estimateText() const {
    // trimmed removes the joining space when the savings label is empty.
    return (estimatedOutputLabel() + QLatin1Char(' ') + estimatedSavingsLabel()).trimmed();
}

// --- leaving ---

QCoro::Task<> AudioEditorPage::handleBackNavigation() {
    // When idle, the editor closes with no output. During an export, the dialog is offered once; a
    // back press while a stop is already under way does nothing.
    if (!m_export.isExporting) {
        co_await closeEditor(std::nullopt);
        co_return;
    }
    if (!m_export.isCancelling) {
        auto dialog = showCancelExportDialog(true);
        co_await std::move(dialog);
    }
}

QCoro::Task<> AudioEditorPage::closeEditor(std::optional<EditorOutput> output) {
    QPointer<AudioEditorPage> self(this);
    auto dismiss = dismissStopDialogIfOpen();
    co_await std::move(dismiss);
    // The host removes this page while it runs: nothing of the page is touched afterwards.
    EditorCloseCallback onClose = self ? m_onClose : EditorCloseCallback();
    // Empty when the page was destroyed during the dismissal, or when no callback was given.
    if (onClose) {
        co_await onClose(std::move(output));
    }
}

QCoro::Task<> AudioEditorPage::dismissStopDialogIfOpen() {
    // The dialog code is handed the export state and the dialog slot because it keeps the dialog
    // flag itself; end() leaves that flag alone.
    auto dismissing = StopExportDialog::dismiss(this, &m_export, &m_stopDialog);
    co_await std::move(dismissing);
}

QCoro::Task<> AudioEditorPage::cancelExport(bool leave) {
    // The same two cases in which requestStop returns false are filtered out here, so the player
    // is not paused for a request that would be ignored.
    if (!m_export.isExporting || m_export.isCancelling) {
        co_return;
    }
    if (m_player) {
        m_player->pause();
    }
    // The result is not needed, because the guard above has already excluded both cases in which
    // it would be false.
    m_export.requestStop(leave, m_services.ffmpeg, QStringLiteral("Error canceling audio export: "));
    refreshActionBar();
}

void AudioEditorPage::showSnackBar(const QString& text, QRgb background) {
    OverlayHost* host = OverlayHost::of(this);
    // A page not yet placed under an overlay host drops the message, which is why the load
    // messages are deferred with singleShot(0).
    if (!host) {
        return;
    }
    // A background of 0 leaves the host's default colour; any other value is read as ARGB.
    host->showSnackBar(SnackBarRequest(text, background ? std::optional<QColor>(QColor::fromRgba(background))
                                                        : std::optional<QColor>()),
                       this);
}
