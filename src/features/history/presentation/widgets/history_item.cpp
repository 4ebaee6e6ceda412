/*
 * Shows one download record as a history card and rebuilds its whole widget tree from Params
 * whenever something changes; rebuilds are coalesced onto a zero-delay timer. Audio and video
 * players are created only when the user opens a preview. Process-wide overrides for the media
 * factories and the trailing and actions slot builders replace the defaults for cards built
 * afterwards. Async work (file checks on the thread pool, thumbnail loads, video initialization,
 * audio loading) runs as QCoro tasks that hold a QPointer to the card and check a generation, URL
 * or path, so a late result for a deleted or changed card is dropped. Pointer input reaches one
 * gesture state machine, either directly or through an event filter on the frame, and that machine
 * tells taps from long presses and drags.
 */
#include "features/history/presentation/widgets/history_item.h"

#include <qcorofuture.h>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/fullscreen_video_page.h"
#include "features/history/presentation/widgets/history_card_header.h"
#include "features/history/presentation/widgets/history_item_actions.h"
#include "features/history/presentation/widgets/history_item_format.h"
#include "features/history/presentation/widgets/history_item_parts.h"
#include "infrastructure/shared/format/visible_text.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/status_theme.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/app_toast.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/media/media_seek_bar.h"
#include "infrastructure/shared/views/media/video_frame_view.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/network_thumbnail.h"
#include "infrastructure/shared/views/services_scope.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"
#include "platform/image/network_image_cache.h"
#include "platform/logging/logger.h"
#include "platform/media/qt_audio_preview_player.h"
#include "platform/media/qt_video_controller.h"

using namespace HistoryItemFormat;

namespace {

// A function-local static, so the override exists from its first use whatever the
// static-initialization order; when empty, the real factories are used.
std::optional<HistoryItemMedia>& overrideMedia() {
    static std::optional<HistoryItemMedia> media;
    return media;
}

// When set, this replaces HistoryItemActions::buildTrailing for every card. buildContent reads it
// on each build, so existing cards pick it up on their next rebuild.
HistoryItem::SlotBuilder& trailingBuilder() {
    static HistoryItem::SlotBuilder builder;
    return builder;
}

// When set, this replaces HistoryItemActions::buildActionsRow. It may return null, in which case
// the card shows no actions row and adds no spacing for one.
HistoryItem::SlotBuilder& actionsBuilder() {
    static HistoryItem::SlotBuilder builder;
    return builder;
}

// Returns a changed copy. For example, withAlpha(tag.color, 0.15) gives the faint tag background
// behind fully opaque tag text.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

// An empty path returns false without touching the filesystem. A directory also counts as missing,
// because only isFile() is accepted.
bool isExistingFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The stat call runs on the global thread pool and the coroutine resumes when the future finishes,
// so a slow disk never blocks the UI thread. The path is taken by value so it lives in the
// coroutine frame.
QCoro::Task<bool> fileExistsAsync(QString path) {
    QFuture<bool> check = QtConcurrent::run(isExistingFile, path);
    const bool exists = co_await check;
    co_return exists;
}

}  // namespace

// The override wins when one is set. Otherwise a lazily built static with the real factories and
// no image cache is returned. Each card copies the result in its constructor, so a later
// setCurrent never changes existing cards.
const HistoryItemMedia& HistoryItemMedia::current() {
    if (overrideMedia()) {
        return *overrideMedia();
    }
    // The image cache is the one provided to the card (ServicesScope), taken when it is made.
    static const HistoryItemMedia real{QtVideoController::factory(), QtAudioPreviewPlayer::factory(),
                                       nullptr};
    return real;
}

// Passing std::nullopt restores the real factories for cards constructed afterwards.
void HistoryItemMedia::setCurrent(std::optional<HistoryItemMedia> media) {
    overrideMedia() = std::move(media);
}

void HistoryItem::setTrailingBuilder(SlotBuilder builder) {
    trailingBuilder() = std::move(builder);
}

void HistoryItem::setActionsBuilder(SlotBuilder builder) {
    actionsBuilder() = std::move(builder);
}

// The copy in m_media is the card's own. The image cache is filled from ServicesScope only when no
// override is set and the copy has none, so an override with a null cache keeps it null. Before
// the first build, the card starts a file check (completed records only) and hooks up any preview
// that is already possible.
HistoryItem::HistoryItem(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_media(HistoryItemMedia::current()) {
    if (!overrideMedia() && !m_media.images) {
        if (const AppServices* services = ServicesScope::of(this)) {
            m_media.images = services->images;
        }
    }
    // Gives each card a distinct object name, "historyItem_" followed by the record id.
    setObjectName(QStringLiteral("historyItem_") + m_params.download.id);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The content's height depends on its width (wrapping tags and the aspect-ratio video), so
    // layouts must ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // No player exists before the user opens a preview: a long history would otherwise hold a
    // media pipeline per record.
    m_outer = new QVBoxLayout(this);
    // The 12 px bottom margin is the gap between cards. The focus shape below trims 16 px (the gap
    // plus the frame's 4 px shadow) and 4 px on the right. For example, a 400×200 card gets a
    // 396×184 ring.
    m_outer->setContentsMargins(0, 0, 0, 12);
    checkFileExists();
    initMediaPreview();
    // In selection mode the keyboard selects cards too (the frame's face, above its shadow
    // and the gap below the card).
    KeyboardPress::install(this, FocusRing::ShapeOf([this] {
                               return FocusShape{QRectF(rect()).adjusted(0, 0, -4, -16), 12, false};
                           }));
    // Builds synchronously, not through markNeedsBuild, so the card has content as soon as it is
    // constructed.
    build();
}

// The explicit resets fix the order (audio, then video) and run before the QWidget base destructor
// deletes the child widgets that were built around these players.
HistoryItem::~HistoryItem() {
    // The players go with the card; nothing waits for them.
    m_audioPlayer.reset();
    m_videoController.reset();
}

bool HistoryItem::isCompleted() const {
    return m_params.download.status == DownloadStatus::completed;
}

bool HistoryItem::isAudio() const {
    return isAudioPath(m_params.download.savePath);
}

bool HistoryItem::isVideo() const {
    return isVideoPath(m_params.download.savePath);
}

// Audio is previewable as soon as the record is completed. Only video can be blocked, by
// m_videoFailed.
bool HistoryItem::canPreview() const {
    if (!isCompleted()) {
        return false;
    }
    // A video that failed to open offers no preview until its file changes.
    return (isVideo() && !m_videoFailed) || isAudio();
}

// Fast path: when only isSelected changed, the frame and the selection mark already exist and no
// rebuild is pending, colours are updated in place instead of rebuilding the card. Any other
// difference falls through to a full rebuild.
void HistoryItem::setParams(Params params) {
    if (params.isSelected != m_params.isSelected && params.isSelectionMode == m_params.isSelectionMode &&
        params.thumbnailSize == m_params.thumbnailSize && params.download == m_params.download && m_content &&
        m_frame && !m_buildScheduled) {
        m_params = std::move(params);
        showSelection();
        return;
    }
    // Copied before m_params is overwritten so the old and new records can be compared.
    const DownloadHistoryModel old = m_params.download;
    m_params = std::move(params);
    const DownloadHistoryModel& now = m_params.download;
    // For example, downloading becomes completed with the same savePath. The file was never
    // checked (checkFileExists skips incomplete records), so the card treats this like a new file.
    const bool becameCompleted =
        old.status != DownloadStatus::completed && now.status == DownloadStatus::completed;
    // A new file or a newly completed one drops the players and forgets the old existence answer
    // (unknown draws as present), then checks again.
    if (old.savePath != now.savePath || becameCompleted) {
        cleanupControllers();
        m_fileExists.reset();
        checkFileExists();
        initMediaPreview();
    } else if (old.status != now.status && now.status != DownloadStatus::completed) {
        cleanupControllers();
        m_fileExists.reset();
        m_showVideoPreview = false;
        m_showAudioPreview = false;
    }
    // Every path through here ends in one deferred rebuild.
    markNeedsBuild();
}

// Calls made before the event loop turns collapse into one build. The timer uses this card as its
// context, so it never fires after the card is deleted.
void HistoryItem::markNeedsBuild() {
    if (m_buildScheduled) {
        return;
    }
    m_buildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before building, so a markNeedsBuild made during build schedules a
        // further build instead of being lost.
        m_buildScheduled = false;
        build();
    });
}

// Texts and colours are baked into the widgets at build time, so a language or palette change
// needs a rebuild.
void HistoryItem::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        markNeedsBuild();
    }
}

// An open video preview with no controller (for example after cleanupControllers for a new path)
// starts initialization here. A failed video is not retried.
void HistoryItem::build() {
    if (isCompleted() && isVideo() && m_showVideoPreview && !m_videoFailed && !m_isVideoInitialized &&
        !m_isInitializingVideo) {
        ensureVideoInitialized();
    }
    // The thumbnail reloads when its URL changes, or when thumbnailSize changes so that pixelsFor
    // gives a different decode size than the one loaded.
    if (m_thumbnailUrl != m_params.download.thumbnail.value_or(QString()) ||
        (!m_thumbnailUrl.isEmpty() &&
         m_thumbnailPixels !=
             NetworkThumbnail::pixelsFor(QSize(m_params.thumbnailSize, m_params.thumbnailSize)))) {
        loadThumbnail();
    }
    // The new content is built before the old is removed. The old frame is hidden at once and
    // deleted at a later turn of the event loop.
    QWidget* next = buildContent();
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = next;
    // Cards take Tab focus only in selection mode, where the keyboard selects them.
    setFocusPolicy(m_params.isSelectionMode ? Qt::TabFocus : Qt::NoFocus);
    m_outer->addWidget(next);
    // Shown now, not at the next turn of the event loop, so the card never lies empty.
    next->show();
    ++m_buildCount;
    updateGeometry();
    // Emitted once the new content is in the layout and visible.
    Q_EMIT built();
}

// An unselected card uses the plain card surface. In dark mode a selected card is the card colour
// moved 30% toward indigo; in light mode it is indigo200.
QColor HistoryItem::selectionFill() const {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    if (!m_params.isSelected) {
        return surfaces.card;
    }
    return AppThemeContextX::isDarkMode(this)
               ? lerpColor(surfaces.card, QColor::fromRgba(AppPalette::indigo), 0.3)
               : QColor::fromRgba(AppPalette::indigo200);
}

// Used only by the setParams fast path. m_selectionMark is null outside selection mode, so only
// the frame changes then.
void HistoryItem::showSelection() {
    m_frame->setColor(selectionFill());
    m_frame->setProperty("selected", m_params.isSelected);
    if (m_selectionMark) {
        m_selectionMark->setGlyph(m_params.isSelected ? MaterialIcons::checkCircle
                                                      : MaterialIcons::radioButtonUnchecked);
        m_selectionMark->setColor(
            QColor::fromRgba(m_params.isSelected ? AppPalette::indigo : AppPalette::grey500));
    }
}

// Sections are stacked in a fixed order: header, actions row, status line, audio bar, video area.
QWidget* HistoryItem::buildContent() {
    // buildThumbnail sets it again only in selection mode.
    m_selectionMark = nullptr;  // the old content's goes with it
    const QColor fill = selectionFill();
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    QWidget* trailing = nullptr;
    // Selection mode has no trailing slot. A custom builder receives only the card; the header
    // takes the widget it returns.
    if (!m_params.isSelectionMode) {
        trailing =
            trailingBuilder() ? trailingBuilder()(this) : HistoryItemActions::buildTrailing(this, inner);
    }
    auto* header = new HistoryCardHeader(buildThumbnail(inner), buildInfo(inner), trailing, inner);
    header->setObjectName(QStringLiteral("historyCardHeader"));
    column->addWidget(header);

    const bool downloading = m_params.download.status == DownloadStatus::downloading;
    // Outside selection mode the actions row always shows; in selection mode it still shows for a
    // record that is downloading.
    if (!m_params.isSelectionMode || downloading) {
        QWidget* actions =
            actionsBuilder() ? actionsBuilder()(this) : HistoryItemActions::buildActionsRow(this, inner);
        if (actions) {
            column->addSpacing(10);
            column->addWidget(actions);
        }
    }
    // Any non-completed status gets the status line: a progress bar, or the failure label with a
    // retry button.
    if (!isCompleted()) {
        column->addSpacing(10);
        column->addWidget(buildStatusLine(inner));
    }
    // Previews never show in selection mode, even if they were left open.
    if (isCompleted() && isAudio() && !m_params.isSelectionMode && m_showAudioPreview) {
        column->addSpacing(8);
        column->addWidget(buildAudioBar(inner));
    }
    if (isCompleted() && isVideo() && !m_params.isSelectionMode && m_showVideoPreview) {
        column->addSpacing(8);
        // A placeholder of the same shape holds the place until a controller has been initialized
        // and installed.
        if (m_isVideoInitialized && m_videoController) {
            column->addWidget(buildVideoPreview(inner));
        } else {
            column->addWidget(buildVideoLoading(inner));
        }
    }

    NeoContainer::Style style;
    style.color = fill;
    style.borderRadius = 12;
    style.shadowOffset = 4;
    style.animateOnTap = !m_params.isSelectionMode;
    // The frame is a child of the card. m_frame and m_content point to it once build stores it.
    auto* frame = new NeoContainer(style, inner, this);
    frame->setObjectName(QStringLiteral("historyCardFrame"));
    frame->setProperty("selected", m_params.isSelected);
    m_frame = frame;
    // Outside selection mode the frame takes the pointer (for its press animation); the card
    // watches it there for its own tap and long press.
    frame->installEventFilter(this);
    return frame;
}

// Four looks: the site badge when the record has no thumbnail URL, then the loaded image, the
// failed look, or the spinner. build runs loadThumbnail first, so the state matches the current
// URL.
QWidget* HistoryItem::buildThumbnail(QWidget* parent) {
    const int size = m_params.thumbnailSize;
    const QColor status = statusColor(m_params.download.status);
    auto* view = new HistoryThumbnailView(size);
    view->setObjectName(QStringLiteral("historyThumbnail"));
    const bool hasThumbnail = !m_params.download.thumbnail.value_or(QString()).isEmpty();
    if (!hasThumbnail) {
        view->showSite(siteFor(m_params.download.url, m_params.download.extractor));
    } else if (m_thumbnailState == ThumbnailState::Loaded) {
        view->showImage(m_thumbnail);
    } else if (m_thumbnailState == ThumbnailState::Failed) {
        view->showFailed(status, AppThemeContextX::surfaces(this).card);
    } else {
        view->showLoading();
    }
    NeoContainer::Style style;
    // The thumbnail's frame takes the status colour, so its border and shadow show the record's
    // status.
    style.color = status;
    style.borderRadius = 8;
    style.shadowOffset = 2;
    style.animateOnTap = false;
    auto* frame = new NeoContainer(style, view, parent);
    frame->setObjectName(QStringLiteral("historyThumbnailFrame"));
    if (m_params.isSelectionMode) {
        // The selection badge is a 22×22 overlay in the top-left corner, raised above the picture.
        // It is transparent to the mouse so clicks still reach the card's gesture handling.
        auto* badge = new QWidget(frame);
        badge->setObjectName(QStringLiteral("historySelectionBadge"));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        // A radius of 11 on a 22 px box makes a white disc behind the 20 px mark.
        auto* disc = new HistoryBox(QColor::fromRgba(AppPalette::white), 11, QColor(), 0, badge);
        auto* discLayout = new QHBoxLayout(disc);
        discLayout->setContentsMargins(1, 1, 1, 1);
        auto* mark = new IconView(
            m_params.isSelected ? MaterialIcons::checkCircle : MaterialIcons::radioButtonUnchecked, 20,
            QColor::fromRgba(m_params.isSelected ? AppPalette::indigo : AppPalette::grey500), disc);
        discLayout->addWidget(mark);
        // Kept so showSelection can flip the glyph and colour without a rebuild.
        m_selectionMark = mark;
        badgeLayout->addWidget(disc);
        badge->setGeometry(2, 2, 22, 22);
        badge->raise();
    }
    return frame;
}

QWidget* HistoryItem::buildInfo(QWidget* parent) {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    auto* info = new QWidget(parent);
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // A title that shows nothing (blank, or invisible controls only) is no title.
    const QString stored = m_params.download.title.value_or(QString());
    const QString title = isBlankText(stored) ? QStringLiteral("Unknown File") : stored;
    auto* titleText = new AppText(title, AppTypography::sora(13, 700).withColor(surfaces.textPrimary), info);
    titleText->setObjectName(QStringLiteral("historyTitle"));
    titleText->setMaxLines(2);
    // Two lines at most, the rest cut with an ellipsis.
    const QFontMetrics metrics(titleText->font());
    // For example, with a 17 px line spacing the title is capped at 36 px.
    titleText->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    titleText->setToolTip(title);
    column->addWidget(titleText);
    auto* wrap = new HistoryWrap(4, info);
    wrap->setObjectName(QStringLiteral("historyTags"));
    // One pill per tag from tagsFor: a 15%-alpha tint of the tag colour behind bold 9 pt text in
    // the full colour.
    for (const Tag& tag : tagsFor(m_params.download)) {
        auto* box = new HistoryBox(withAlpha(tag.color, 0.15), 4);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(5, 2, 5, 2);
        auto* text = new AppText(tag.text, AppTypography::sora(9, 700).withColor(tag.color), box);
        text->setObjectName(QStringLiteral("historyTag"));
        layout->addWidget(text);
        wrap->addItem(box);
    }
    column->addWidget(wrap);
    return info;
}

QWidget* HistoryItem::buildStatusLine(QWidget* parent) {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    const DownloadStatus status = m_params.download.status;
    // Every status other than failed or canceled shows a progress bar.
    if (status != DownloadStatus::failed && status != DownloadStatus::canceled) {
        // progress is a percentage; for example, 42 becomes a fill of 0.42.
        auto* bar = new HistoryProgressBar(m_params.download.progress / 100.0, statusColor(status),
                                           surfaces.cardMuted, parent);
        bar->setObjectName(QStringLiteral("historyProgressBar"));
        return bar;
    }
    const auto& l10n = AppLocalizations::of(this);
    // The theme's failure red, readable on its tint over the light and the dark card alike.
    const StatusTheme failure = StatusTheme::of(this);
    auto* label = new HistoryBox(failure.failureFill, 6, QColor(), 0);
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(8, 4, 8, 4);
    labelRow->setSpacing(4);
    labelRow->addWidget(new IconView(MaterialIcons::error, 13, failure.failureText, label));
    auto* text = new HistoryLineText(
        status == DownloadStatus::canceled ? l10n.historyCanceled() : l10n.historyDownloadFailed(),
        AppTypography::sora(11, 600).withColor(failure.failureText), label);
    text->setObjectName(QStringLiteral("historyFailureText"));
    // A narrow card wraps the two texts instead of cutting them.
    text->setWordWrap(true);
    labelRow->addWidget(text);
    // A radius of 999 exceeds half of any height the button can take, so its ends are always fully
    // round.
    auto* retry = new HistoryBox(surfaces.card, 999, surfaces.border, 1.5);
    retry->setObjectName(QStringLiteral("historyRetryButton"));
    auto* retryRow = new QHBoxLayout(retry);
    retryRow->setContentsMargins(12, 6, 12, 6);
    retryRow->setSpacing(5);
    retryRow->addWidget(
        new IconView(MaterialIcons::refresh, 14, QColor::fromRgba(AppPalette::indigo), retry));
    auto* retryText = new HistoryLineText(
        l10n.historyRetryDownload(), AppTypography::sora(11, 700).withColor(surfaces.textPrimary), retry);
    retryText->setWordWrap(true);
    retryRow->addWidget(retryText);
    // A caller's m_onRetry takes precedence. Otherwise the HistoryCubit resumes the download as a
    // detached task; without a cubit the tap does nothing.
    retry->setOnTap([this] {
        if (m_onRetry) {
            m_onRetry(m_params.download);
            return;
        }
        if (HistoryCubit* cubit = CubitProvider::of<HistoryCubit>(this)) {
            spawn(cubit->resumeDownload(m_params.download.id), QStringLiteral("history retry"));
        }
    });
    auto* line = new HistoryEndsRow(label, retry, parent);
    line->setObjectName(QStringLiteral("historyFailureLine"));
    return line;
}

// The bar is built from the cached position, buffer and duration, so a rebuild shows the last
// known state. The play or pause icon is decided at build time, and playerStateChanged triggers a
// rebuild to flip it.
QWidget* HistoryItem::buildAudioBar(QWidget* parent) {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    const QColor indigo = QColor::fromRgba(AppPalette::indigo);
    auto* box = new HistoryBox(surfaces.cardMuted, 12, withAlpha(surfaces.textSecondary, 0.2), 1, parent);
    box->setObjectName(QStringLiteral("historyAudioBar"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* play = new HistoryBox(Qt::transparent, 18, QColor(), 0, box);
    play->setObjectName(QStringLiteral("historyAudioPlay"));
    auto* playLayout = new QHBoxLayout(play);
    playLayout->setContentsMargins(0, 0, 0, 0);
    const bool playing = m_audioPlayer && m_audioPlayer->isPlaying();
    playLayout->addWidget(new IconView(
        playing ? MaterialIcons::pauseCircleFilled : MaterialIcons::playCircleFilled, 36, indigo, play));
    play->setOnTap([this] { toggleAudio(); });
    row->addWidget(play, 0, Qt::AlignVCenter);
    MediaSeekBar::Style style;
    style.barHeight = 4;
    style.baseColor = QColor::fromRgba(AppPalette::grey300);
    style.progressColor = indigo;
    style.bufferedColor = withAlpha(indigo, 0.3);
    style.thumbColor = indigo;
    style.thumbRadius = 6;
    style.labelColor = surfaces.textSecondary;
    auto* seek = new MediaSeekBar(style, box);
    seek->setObjectName(QStringLiteral("historyAudioSeekBar"));
    seek->setTotal(m_audioDuration);
    seek->setBufferedPosition(m_audioBufferedPosition);
    seek->setPosition(m_audioPosition);
    // If the player is gone when the user seeks, the seek is dropped.
    QPointer<AudioPreviewPlayer> player(m_audioPlayer.get());
    seek->setOnSeek([player](qint64 ms) {
        if (player) {
            player->seek(ms);
        }
    });
    row->addWidget(seek, 1, Qt::AlignVCenter);
    return box;
}

namespace {
// The inline video: black, rounded, at most 220 high, the picture at its aspect ratio with a
// play sign while paused and a full-screen button in the corner.
class InlineVideoPreview : public QWidget {
public:
    // The controller is held through a QPointer; while it is gone, sizing falls back to 16:9.
    InlineVideoPreview(VideoController* controller, std::function<void()> onToggle,
                       std::function<void()> onFullscreen, QWidget* parent)
        : QWidget(parent), m_controller(controller), m_onToggle(std::move(onToggle)) {
        setObjectName(QStringLiteral("historyVideoPreview"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setCursor(Qt::PointingHandCursor);
        m_view = new VideoFrameView(controller, this);
        m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_playSign = new HistoryBox(withAlpha(Qt::black, 0.45), 28, QColor(), 0, this);
        m_playSign->setObjectName(QStringLiteral("historyVideoPlaySign"));
        m_playSign->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* signLayout = new QHBoxLayout(m_playSign);
        signLayout->setContentsMargins(12, 12, 12, 12);
        signLayout->addWidget(new IconView(MaterialIcons::playArrow, 32, Qt::white, m_playSign));
        // Visibility is set only here, so it reflects the playing state at the last rebuild.
        m_playSign->setVisible(!controller->isPlaying());
        m_fullscreen = new HistoryBox(withAlpha(Qt::black, 0.54), 4, QColor(), 0, this);
        m_fullscreen->setObjectName(QStringLiteral("historyFullscreenButton"));
        auto* fsLayout = new QHBoxLayout(m_fullscreen);
        fsLayout->setContentsMargins(6, 6, 6, 6);
        fsLayout->addWidget(new IconView(MaterialIcons::fullscreen, 20, Qt::white, m_fullscreen));
        m_fullscreen->setOnTap(std::move(onFullscreen));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const double ratio = m_controller ? m_controller->aspectRatio() : 16.0 / 9;
        // For example, width 320 at 16:9 gives 180, while width 480 would give 270 and is capped
        // at 220. qMax keeps a zero ratio from dividing by zero.
        return qMin(220, int(width / qMax(0.1, ratio)));
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    // The picture is letterboxed. For example, 400×220 at 16:9 first gives 400×225, which is too
    // tall, so it becomes 391×220 and sits 4 px in from the left.
    void resizeEvent(QResizeEvent*) override {
        const double ratio = m_controller ? m_controller->aspectRatio() : 16.0 / 9;
        QSize picture(width(), int(width() / ratio));
        if (picture.height() > height()) {
            picture = QSize(int(height() * ratio), height());
        }
        m_view->setGeometry(
            QRect(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture));
        m_playSign->adjustSize();
        m_playSign->move((width() - m_playSign->width()) / 2, (height() - m_playSign->height()) / 2);
        m_fullscreen->adjustSize();
        // The full-screen button sits 8 px in from the bottom-right corner.
        m_fullscreen->move(width() - 8 - m_fullscreen->width(), height() - 8 - m_fullscreen->height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Accepting the press keeps it from propagating to the frame and the card, so clicking the
    // video never starts the card's tap or long-press gesture.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // A release inside the preview toggles playback. The callable is copied first, so it stays
        // alive even if the call ends up replacing this widget.
        if (rect().contains(event->position().toPoint()) && m_onToggle) {
            auto toggle = m_onToggle;
            toggle();
        }
    }

private:
    QPointer<VideoController> m_controller;
    std::function<void()> m_onToggle;
    VideoFrameView* m_view = nullptr;
    HistoryBox* m_playSign = nullptr;
    HistoryBox* m_fullscreen = nullptr;
};
}  // namespace

namespace {
// Stands where the inline video will be while its player opens.
class InlineVideoLoading : public QWidget {
public:
    explicit InlineVideoLoading(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("historyVideoLoading"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        m_spinner = new CircularProgress(24, 2, Qt::white, this);
    }
    bool hasHeightForWidth() const override { return true; }
    // Integer 16:9 with the same 220 cap as the preview; for example, 320 gives 180, so swapping
    // the placeholder for the video does not change the height.
    int heightForWidth(int width) const override { return qMin(220, width * 9 / 16); }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        m_spinner->adjustSize();
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    CircularProgress* m_spinner = nullptr;
};
}  // namespace

QWidget* HistoryItem::buildVideoLoading(QWidget* parent) {
    return new InlineVideoLoading(parent);
}

QWidget* HistoryItem::buildVideoPreview(QWidget* parent) {
    // Both callbacks call back into the card, which owns the controller; the preview only shows
    // it.
    return new InlineVideoPreview(
        m_videoController.get(), [this] { toggleVideo(); }, [this] { openFullscreen(); }, parent);
}

// The URL and decode size are recorded first, because the async result compares against them. The
// outcomes are: no URL gives None, a cache hit gives Loaded, no cache or a remembered failure
// gives Failed, and anything else gives Loading plus a fetch.
void HistoryItem::loadThumbnail() {
    m_thumbnailUrl = m_params.download.thumbnail.value_or(QString());
    m_thumbnail = QImage();
    if (m_thumbnailUrl.isEmpty()) {
        m_thumbnailState = ThumbnailState::None;
        return;
    }
    NetworkImageCache* images = m_media.images;
    // Decoded no larger than the square shows it: the card keeps a small picture (or shares
    // the cache's), never the photo a server sent.
    const QSize pixels = NetworkThumbnail::pixelsFor(QSize(m_params.thumbnailSize, m_params.thumbnailSize));
    m_thumbnailPixels = pixels;
    const QImage hit = images ? images->cached(m_thumbnailUrl, pixels) : QImage();
    if (!hit.isNull()) {
        m_thumbnail = hit;
        m_thumbnailState = ThumbnailState::Loaded;
        return;
    }
    // A picture that failed a short while ago shows as failed at once, without a transfer.
    if (!images || !images->rememberedFailure(m_thumbnailUrl).isEmpty()) {
        m_thumbnailState = ThumbnailState::Failed;
        return;
    }
    m_thumbnailState = ThumbnailState::Loading;
    QPointer<HistoryItem> self(this);
    const QString url = m_thumbnailUrl;
    // Everything is passed as parameters, which are copied into the coroutine frame. Lambda
    // captures would live in the temporary lambda, which is gone once run(...) has returned the
    // task.
    auto run = [](QPointer<HistoryItem> card, NetworkImageCache* cache, QString address,
                  QSize size) -> QCoro::Task<> {
        QImage image;
        try {
            // A load that throws is treated like a null image and ends as Failed.
            image = co_await cache->load(address, size, card.data());
        } catch (const std::exception& error) {
            image = QImage();
        }
        // A result for a deleted card, or for a URL or size the card no longer wants, is dropped.
        if (!card || card->m_thumbnailUrl != address || card->m_thumbnailPixels != size) {
            co_return;
        }
        card->m_thumbnail = image;
        card->m_thumbnailState = image.isNull() ? ThumbnailState::Failed : ThumbnailState::Loaded;
        card->markNeedsBuild();
    };
    spawn(run(self, images, url, pixels), QStringLiteral("history thumbnail"));
}

void HistoryItem::checkFileExists() {
    if (!isCompleted()) {
        return;
    }
    // Each check gets a new generation, so when the path changes twice quickly only the answer for
    // the latest check is kept.
    const quint64 generation = ++m_fileCheckGeneration;
    auto run = [](QPointer<HistoryItem> card, QString path, quint64 gen) -> QCoro::Task<> {
        const bool exists = co_await fileExistsAsync(path);
        if (!card || card->m_fileCheckGeneration != gen) {
            co_return;
        }
        if (card->m_fileExists != exists) {
            // Only a missing file changes what the card shows (an unknown answer draws as a
            // present file), so a list of present files is built once.
            const bool redraw = card->m_fileExists.value_or(true) != exists;
            card->m_fileExists = exists;
            if (redraw) {
                card->markNeedsBuild();
            }
        }
    };
    QPointer<HistoryItem> self(this);
    const QString path = m_params.download.savePath;
    spawn(run(self, path, generation), QStringLiteral("history file check"));
}

// Audio only subscribes to a player that already exists (initAudio never creates one). Video is
// initialized only when its preview is open.
void HistoryItem::initMediaPreview() {
    // Players exist only for a preview the user opened.
    if (isAudio()) {
        initAudio();
    } else if (isVideo() && m_showVideoPreview) {
        ensureVideoInitialized();
    }
}

// An empty factory leaves the card without a player, and initAudio then returns early.
void HistoryItem::ensureAudioPlayer() {
    if (!m_audioPlayer && m_media.createAudioPlayer) {
        m_audioPlayer = m_media.createAudioPlayer();
    }
    initAudio();
}

// m_audioSubscribed keeps repeated calls from connecting twice. Every connection uses the card as
// its context, so it ends when the card is destroyed.
void HistoryItem::initAudio() {
    if (m_audioSubscribed || !m_audioPlayer) {
        return;
    }
    m_audioSubscribed = true;
    AudioPreviewPlayer* player = m_audioPlayer.get();
    connect(player, &AudioPreviewPlayer::playerStateChanged, this, [this] { markNeedsBuild(); });
    // Position and buffer ticks update the live seek bar, found by object name, and the cached
    // values, without a rebuild per tick.
    connect(player, &AudioPreviewPlayer::positionChanged, this, [this](qint64 ms) {
        m_audioPosition = ms;
        if (auto* bar = findChild<MediaSeekBar*>(QStringLiteral("historyAudioSeekBar"))) {
            bar->setPosition(ms);
        }
    });
    connect(player, &AudioPreviewPlayer::bufferedPositionChanged, this, [this](qint64 ms) {
        m_audioBufferedPosition = ms;
        if (auto* bar = findChild<MediaSeekBar*>(QStringLiteral("historyAudioSeekBar"))) {
            bar->setBufferedPosition(ms);
        }
    });
    // The duration changes the bar's total, which is set only at build, so it triggers a rebuild.
    connect(player, &AudioPreviewPlayer::durationChanged, this, [this](qint64 ms) {
        m_audioDuration = ms;
        markNeedsBuild();
    });
}

// Two calls made before the existence check finishes both start a task. The flags are checked
// again after the await, and the first task to resume sets m_isInitializingVideo, so the second
// returns.
void HistoryItem::ensureVideoInitialized() {
    if (m_isVideoInitialized || m_isInitializingVideo || !m_media.createVideoController) {
        return;
    }
    auto run = [](QPointer<HistoryItem> card, QString path, VideoControllerFactory factory) -> QCoro::Task<> {
        const bool exists = co_await fileExistsAsync(path);
        if (!card || card->m_isVideoInitialized || card->m_isInitializingVideo) {
            co_return;
        }
        // A missing file closes the preview, but only if the card still has the same path and the
        // preview is still open.
        if (!exists) {
            // Nothing to open: the preview closes rather than waiting for a player.
            if (card->m_params.download.savePath == path && card->m_showVideoPreview) {
                card->m_showVideoPreview = false;
                card->markNeedsBuild();
            }
            co_return;
        }
        card->m_isInitializingVideo = true;
        // The coroutine frame owns the controller until it is handed to the card. On every early
        // return it is destroyed with the frame.
        std::unique_ptr<VideoController> controller = factory(path);
        QPointer<VideoController> watch(controller.get());
        QString failure;
        try {
            co_await controller->initialize();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!card) {
            co_return;  // the controller goes with this frame
        }
        card->m_isInitializingVideo = false;
        // The failure is kept only for the same path. m_videoFailed makes canPreview false and
        // stops build from retrying until cleanupControllers clears it.
        if (!failure.isEmpty()) {
            Logger::debug(QStringLiteral("Error initializing video: ") + failure);
            if (card->m_params.download.savePath == path) {
                card->m_videoFailed = true;
                card->m_showVideoPreview = false;
                card->markNeedsBuild();
            }
            co_return;
        }
        // m_isInitializingVideo is already cleared, so build's check can start an initialization
        // for the new path.
        if (card->m_params.download.savePath != path) {
            co_return;  // a newer file took its place meanwhile
        }
        // The new controller is installed and a rebuild scheduled before any previous controller
        // is released.
        std::unique_ptr<VideoController> previous = std::move(card->m_videoController);
        card->m_videoController = std::move(controller);
        card->m_isVideoInitialized = true;
        card->markNeedsBuild();
        card->releaseVideoController(std::move(previous));
    };
    QPointer<HistoryItem> self(this);
    const QString path = m_params.download.savePath;
    const VideoControllerFactory factory = m_media.createVideoController;
    spawn(run(self, path, factory), QStringLiteral("history video"));
}

// Deletion waits for the event loop, so widgets of the current content built around this
// controller do not hold a destroyed object during this call.
void HistoryItem::releaseVideoController(std::unique_ptr<VideoController> controller) {
    if (controller) {
        controller.release()->deleteLater();
    }
}

// Clearing the flags lets a new initialization start, and clearing m_videoFailed gives a new file
// its own chance. The audio player is stopped but kept, along with its subscription.
void HistoryItem::cleanupControllers() {
    releaseVideoController(std::move(m_videoController));
    m_isVideoInitialized = false;
    m_isInitializingVideo = false;
    m_videoFailed = false;
    if (m_audioPlayer) {
        m_audioPlayer->stop();
    }
}

// Opening a video preview on a completed record starts initialization. Closing it pauses playback.
// Opening an audio preview creates its player. The card is rebuilt in every case.
void HistoryItem::togglePreview() {
    if (isVideo()) {
        m_showVideoPreview = !m_showVideoPreview;
        if (!m_showVideoPreview && m_videoController && m_videoController->isPlaying()) {
            spawn(m_videoController->pause(), QStringLiteral("history video pause"));
        }
        if (m_showVideoPreview && isCompleted()) {
            ensureVideoInitialized();
        }
    } else if (isAudio()) {
        m_showAudioPreview = !m_showAudioPreview;
        if (m_showAudioPreview) {
            ensureAudioPlayer();
        }
        if (!m_showAudioPreview && m_audioPlayer && m_audioPlayer->isPlaying()) {
            m_audioPlayer->pause();
        }
    }
    markNeedsBuild();
}

// Ignored until a controller is installed. The pause or play runs as a detached task, and the
// rebuild follows.
void HistoryItem::toggleVideo() {
    if (!m_videoController || !m_isVideoInitialized) {
        return;
    }
    if (m_videoController->isPlaying()) {
        spawn(m_videoController->pause(), QStringLiteral("history video pause"));
    } else {
        spawn(m_videoController->play(), QStringLiteral("history video play"));
    }
    markNeedsBuild();
}

// Creates the player if needed. A playing player is paused. Otherwise the file is set again before
// each play, and a failure shows a toast with the error text.
void HistoryItem::toggleAudio() {
    ensureAudioPlayer();
    if (!m_audioPlayer) {
        return;
    }
    if (m_audioPlayer->isPlaying()) {
        m_audioPlayer->pause();
        return;
    }
    auto run = [](QPointer<HistoryItem> card, QPointer<AudioPreviewPlayer> player,
                  QString path) -> QCoro::Task<> {
        QString failure;
        try {
            // The player can be gone between the spawn and the moment the task runs.
            if (!player) {
                co_return;
            }
            co_await player->setFilePath(path);
            if (player) {
                player->play();
            }
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isEmpty() && card) {
            AppToast::show(card, AppLocalizations::of(card).editorCannotPlayAudio(failure), true);
        }
    };
    QPointer<HistoryItem> self(this);
    QPointer<AudioPreviewPlayer> player(m_audioPlayer.get());
    const QString path = m_params.download.savePath;
    spawn(run(self, player, path), QStringLiteral("history audio"));
}

// The full-screen page is opened with the card's controller, which the card keeps owning.
void HistoryItem::openFullscreen() {
    if (!m_videoController) {
        return;
    }
    FullscreenVideoPage::open(this, m_videoController.get());
}

// A caller's m_onTap replaces the default. It is copied first so the call stays valid even if it
// replaces the card's handlers.
void HistoryItem::handleTap() {
    if (m_onTap) {
        auto tap = m_onTap;
        tap();
        return;
    }
    // Outside selection mode a tap on the card does nothing.
    if (!m_params.isSelectionMode) {
        return;
    }
    if (HistoryCubit* cubit = CubitProvider::of<HistoryCubit>(this)) {
        cubit->toggleItemSelection(m_params.download.id);
    }
}

// A long press outside selection mode switches the mode on through the cubit; it does not toggle
// the pressed card's own selection.
void HistoryItem::handleLongPress() {
    if (m_onLongPress) {
        auto longPress = m_onLongPress;
        longPress();
        return;
    }
    // Only a completed record enters selection mode, and only from outside it; the pressed
    // card is not selected by it.
    if (m_params.isSelectionMode || !isCompleted()) {
        return;
    }
    if (HistoryCubit* cubit = CubitProvider::of<HistoryCubit>(this)) {
        cubit->toggleSelectionMode();
    }
}

// Records a global position and arms a long-press timer tagged with this press's generation. A
// move past the slop or a release bumps the generation, so a timer from an earlier press does
// nothing.
void HistoryItem::gesturePress(QPoint at) {
    m_pressed = true;
    m_downAt = at;
    const quint64 generation = ++m_pressGeneration;
    QPointer<HistoryItem> self(this);
    Motion::after(this, kLongPressMs, [self, generation] {
        if (!self || !self->m_pressed || self->m_pressGeneration != generation) {
            return;
        }
        // The press became a long press: its release is no tap.
        self->m_pressed = false;
        self->handleLongPress();
    });
}

void HistoryItem::gestureMove(QPoint at) {
    // For example, a move of (3, 4) has a Manhattan length of 7, which is compared with kDragSlop;
    // beyond it the press becomes a drag and can no longer be a tap.
    if (m_pressed && (at - m_downAt).manhattanLength() > NeoPressable::kDragSlop) {
        m_pressed = false;
        ++m_pressGeneration;
    }
}

// A tap needs a press that is still live (not a drag, not a long press) and a release inside the
// card or frame.
void HistoryItem::gestureRelease(bool inside) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    ++m_pressGeneration;
    if (wasPressed && inside) {
        handleTap();
    }
}

// Press and move use global positions, so both input paths feed one coordinate space; the inside
// test uses frame-local coordinates. The event is never consumed, so the frame still runs its own
// press animation.
bool HistoryItem::eventFilter(QObject* watched, QEvent* event) {
    auto* frame = qobject_cast<NeoContainer*>(watched);
    // A frame that is not interactive passes its events on to the card itself.
    if (frame && frame == m_content.data() && frame->isInteractive()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            // A double click counts as a press, so a fast second click still starts a gesture.
            case QEvent::MouseButtonDblClick: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    gesturePress(mouse->globalPosition().toPoint());
                }
                break;
            }
            case QEvent::MouseMove:
                gestureMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                break;
            case QEvent::MouseButtonRelease: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    gestureRelease(frame->rect().contains(mouse->position().toPoint()));
                }
                break;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Direct path, used when the frame passes events on to the card; other buttons go to the base
// class.
void HistoryItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        gesturePress(event->globalPosition().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

void HistoryItem::mouseMoveEvent(QMouseEvent* event) {
    // Moves without a live press go to the base class.
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    gestureMove(event->globalPosition().toPoint());
}

void HistoryItem::mouseReleaseEvent(QMouseEvent* event) {
    // A long press has already cleared m_pressed, so its release is handed to the base class and
    // is never a tap.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    gestureRelease(rect().contains(event->position().toPoint()));
}
