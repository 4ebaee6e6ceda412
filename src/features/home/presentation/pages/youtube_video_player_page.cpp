/*
 * Shows a full-page video preview for a YouTube source session: an app bar with a back button and
 * title, the video centred at its own aspect ratio, a play/pause disc, and a cover with a spinner
 * or an error plus the source name. On construction it spawns loadActiveSource, which makes a
 * controller for the session's active URL, initialises it within a time-out, makes it current and
 * starts playback. A failure goes to handlePlaybackFailure, which either has the session switch to
 * a proxy and loads again, or shows an error. Controller notifications reach
 * handleControllerUpdate, and refresh redraws everything from the loading, playing, switching and
 * error state.
 */
#include "features/home/presentation/pages/youtube_video_player_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <coroutine>

#include "infrastructure/service/youtube_source_session.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/media/video_frame_view.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/round_tap_button.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/media/qt_video_controller.h"
#include "platform/network/fetchable_url.h"

namespace {

// Stage name given to every log and switch call on the session.
const QString kStage = QStringLiteral("playback");
const QString kTag = QStringLiteral("YoutubePreview");
constexpr int kAppBarHeight = 56;
constexpr int kPlayIconSize = 56;

// Process-wide factory set by setControllerFactory; while it is empty, makeController uses the
// network factory.
VideoControllerFactory& installedFactory() {
    static VideoControllerFactory factory;
    return factory;
}

// Process-wide initialise time-out, starting at kInitializeTimeout and changed by
// setInitializeTimeout.
std::chrono::milliseconds& installedTimeout() {
    static std::chrono::milliseconds timeout = YoutubeVideoPlayerPage::kInitializeTimeout;
    return timeout;
}

// The page may let go of a controller from inside the controller's own notification, and an
// initialisation still running holds it too: it is deleted once nobody holds it, on the
// next turn of the event loop.
std::shared_ptr<VideoController> makeController(const QString& url) {
    const VideoControllerFactory& installed = installedFactory();
    std::unique_ptr<VideoController> made =
        installed ? installed(url) : QtVideoController::networkFactory()(url);
    // A factory answering null counts as a failure; the exception leaves loadActiveSource before
    // any load state is set.
    if (!made) {
        throw AppException(QStringLiteral("no video player"));
    }
    return std::shared_ptr<VideoController>(made.release(),
                                            [](VideoController* controller) { controller->deleteLater(); });
}

// The end of one initialisation, shared by the task that runs it and the load that waits
// for it (which may give up first). Whichever comes first, the end or the time-out, wakes
// the load, directly and once: no queued call is left behind to reach a finished wait.
struct InitRace {
    bool done = false;
    std::optional<QString> failure;
    // The suspended load, if any; wake clears it, so a second wake (the end after the time-out, or
    // the time-out after the end) resumes nothing.
    std::coroutine_handle<> waiter;

    void wake() {
        if (const std::coroutine_handle<> handle = std::exchange(waiter, {})) {
            handle.resume();
        }
    }
};

// Does not suspend when the initialisation has already ended. The single-shot timer holds its own
// reference to the race, so the race lives until the timer fires, even after the load and the task
// are gone.
struct InitRaceAwaiter {
    std::shared_ptr<InitRace> race;
    std::chrono::milliseconds timeout;

    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> handle) {
        race->waiter = handle;
        QTimer::singleShot(timeout, [held = race] { held->wake(); });
    }
    void await_resume() const noexcept {}
};

// Runs as its own spawned task so the controller's initialise can go on past a time-out. It
// records the outcome before waking, so the woken load already sees done and failure set.
QCoro::Task<> runInitialize(std::shared_ptr<VideoController> controller, std::shared_ptr<InitRace> race) {
    std::optional<QString> failure;
    try {
        co_await controller->initialize();
    } catch (...) {
        failure = describeCurrentException();
    }
    race->failure = failure;
    race->done = true;
    race->wake();
}

// Initialises `controller`; answers the failure text, a time-out included (the controller's
// own attempt then goes on until it ends, held by its task, and is dropped with it).
QCoro::Task<std::optional<QString>> initializeWithin(std::shared_ptr<VideoController> controller,
                                                     std::chrono::milliseconds timeout) {
    const auto race = std::make_shared<InitRace>();
    spawn(runInitialize(controller, race), kTag);
    InitRaceAwaiter wait{race, timeout};
    co_await wait;
    // Woken with done still false means the timer fired first; for example a 5000 ms time-out
    // gives "timed out after 5000 ms".
    if (!race->done) {
        co_return QStringLiteral("timed out after %1 ms").arg(timeout.count());
    }
    std::optional<QString> failure = race->failure;
    co_return failure;
}

// One line of text cut with an ellipsis at the end.
class ElidedTitle : public QWidget {
public:
    // The colour falls back to white when the style has none; the minimum width of 20 lets the row
    // squeeze the title, which paintEvent then elides.
    ElidedTitle(QString text, const TextStyle& style, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)) {
        setFont(style.font());
        m_color = style.colorOr(QColor::fromRgba(AppPalette::white));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(20);
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override {
        // Asks for the full text width, so the layout gives room up to that before eliding starts.
        return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(m_color);
        painter.setFont(font());
        // Elided on each paint to the current width, so a title wider than the bar ends in an
        // ellipsis.
        const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, shown);
    }

private:
    QString m_text;
    QColor m_color;
};

// Black at a given opacity over whatever lies below; takes the clicks aimed at what it covers.
class Cover : public QWidget {
public:
    explicit Cover(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(AppPalette::black87));
    }
    // Accepting presses and releases keeps them from reaching the video tap layer and the play
    // disc beneath while loading or after an error.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// The rounded box of the source name.
class Pill : public QWidget {
public:
    explicit Pill(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill(Qt::white);
        fill.setAlphaF(0.15f);
        painter.setBrush(fill);
        // A radius of half the height gives round ends at any height.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

}  // namespace

// Builds the app bar and the body, whose video, play disc and cover are placed by hand in
// layoutBody; it ties disposal to the route's closing when the parent is an OverlayRoute, draws
// the first state and starts the first load.
YoutubeVideoPlayerPage::YoutubeVideoPlayerPage(std::shared_ptr<YoutubeSourceSession> session,
                                               std::optional<QString> title, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_title(std::move(title)) {
    setObjectName(QStringLiteral("YoutubeVideoPlayerPage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QColor white = QColor::fromRgba(AppPalette::white);

    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("youtubePreviewAppBar"));
    auto* bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(4, 0, 16, 0);
    bar->setSpacing(8);
    auto* back = new RoundTapButton(m_appBar);
    back->setObjectName(QStringLiteral("youtubePreviewBack"));
    back->setFixedSize(48, 48);
    auto* backIcon = new IconView(MaterialIcons::arrowBack, 24, white);
    backIcon->setMatchTextDirection(true);
    back->setChild(backIcon, 12);
    // Back pops this page's route, as Escape does in keyPressEvent.
    back->onTap = [this] { OverlayHost::pop(this); };
    KeyboardPress::install(back, FocusRing::ShapeOf([back] {
                               return FocusShape{QRectF(back->rect()), 0, true};
                           }));
    bar->addWidget(back);
    // With no title given, the app bar shows a fixed fallback text.
    const QString titleText = m_title.value_or(QStringLiteral("YouTube Preview"));
    m_titleLabel = new ElidedTitle(titleText, AppTypography::titleLarge().withColor(white), m_appBar);
    m_titleLabel->setObjectName(QStringLiteral("youtubePreviewTitle"));
    bar->addWidget(m_titleLabel, 1);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("youtubePreviewBody"));

    // Starts with no controller; loadActiveSource attaches one once it is initialised.
    m_video = new VideoFrameView(nullptr, m_body);
    m_video->setObjectName(QStringLiteral("youtubePreviewVideo"));
    // A tap layer over the picture toggles playback; layoutBody finds it by this object name and
    // stretches it over the video.
    auto* videoTap = new RoundTapButton(m_video);
    videoTap->setObjectName(QStringLiteral("youtubePreviewVideoTap"));
    videoTap->onTap = [this] { togglePlayback(); };

    QColor disc(Qt::black);
    disc.setAlphaF(0.54f);
    auto* playButton = new RoundTapButton(m_body, disc);
    playButton->setObjectName(QStringLiteral("youtubePreviewPlayButton"));
    m_playIcon = new IconView(MaterialIcons::playArrow, kPlayIconSize, white);
    playButton->setChild(m_playIcon, 12);
    // Taps are ignored while loading; togglePlayback also needs an initialised current controller.
    playButton->onTap = [this] {
        if (!m_loading) {
            togglePlayback();
        }
    };
    m_playButton = playButton;
    KeyboardPress::install(playButton, FocusRing::ShapeOf([playButton] {
                               return FocusShape{QRectF(playButton->rect()), 0, true};
                           }));

    // The cover spans the whole body and is raised last in layoutBody, so while shown it hides and
    // blocks the video and the play disc.
    m_cover = new Cover(m_body);
    m_cover->setObjectName(QStringLiteral("youtubePreviewCover"));
    auto* column = new QVBoxLayout(m_cover);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    m_spinner = new CircularProgress(36, 4, white, m_cover);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_errorIcon = new IconView(MaterialIcons::errorOutline, 48, white, m_cover);
    column->addWidget(m_errorIcon, 0, Qt::AlignHCenter);
    m_status = new AppText(QString(), AppTypography::sora(15, 500).withColor(white), m_cover);
    m_status->setObjectName(QStringLiteral("youtubePreviewStatus"));
    m_status->setLogicalAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    m_pill = new Pill(m_cover);
    m_pill->setObjectName(QStringLiteral("youtubePreviewPill"));
    auto* pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(12, 6, 12, 6);
    m_pillText = new AppText(QString(), AppTypography::sora(12, 500).withColor(white), m_pill);
    pillRow->addWidget(m_pillText);
    column->addWidget(m_pill, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The page goes with its route: playback stops as soon as it is closed.
    if (auto* route = qobject_cast<OverlayRoute*>(parent)) {
        connect(route, &OverlayRoute::closed, this, &YoutubeVideoPlayerPage::dispose);
    }
    // With no controller yet, this first refresh hides the video and the play disc.
    refresh();
    // The load gets a guarded pointer so it can notice the page being destroyed across its waits.
    spawn(loadActiveSource(QPointer<YoutubeVideoPlayerPage>(this)), kTag);
}

YoutubeVideoPlayerPage::~YoutubeVideoPlayerPage() {
    // dispose keeps a flag, so a route close followed by destruction drops the controller once.
    dispose();
}

QCoro::Task<> YoutubeVideoPlayerPage::open(QWidget* context, std::shared_ptr<YoutubeSourceSession> session,
                                           std::optional<QString> title) {
    // Does nothing without an overlay host or a session; the builder passes on the parent it is
    // given, which the constructor checks for an OverlayRoute.
    OverlayHost* host = OverlayHost::of(context);
    if (!host || !session) {
        co_return;
    }
    RouteOptions options = RouteOptions::page();
    options.name = QStringLiteral("YoutubeVideoPlayerPage");
    const ContentBuilder builder = [session, title](QWidget* parent) -> QWidget* {
        return new YoutubeVideoPlayerPage(session, title, parent);
    };
    co_await host->open(options, builder);
}

void YoutubeVideoPlayerPage::setControllerFactory(VideoControllerFactory factory) {
    installedFactory() = std::move(factory);
}

void YoutubeVideoPlayerPage::setInitializeTimeout(std::chrono::milliseconds timeout) {
    // A zero or negative time-out restores the default; for example 0 ms gives kInitializeTimeout.
    installedTimeout() = timeout.count() > 0 ? timeout : kInitializeTimeout;
}

QString YoutubeVideoPlayerPage::titleText() const {
    // The cast holds because the constructor always makes m_titleLabel an ElidedTitle.
    return static_cast<ElidedTitle*>(m_titleLabel)->text();
}

QString YoutubeVideoPlayerPage::statusText() const {
    // Empty whenever the cover is hidden (not loading and no error), whatever text the label still
    // holds.
    return m_cover->isHidden() ? QString() : m_status->text();
}

QString YoutubeVideoPlayerPage::sourcePillText() const {
    return m_cover->isHidden() || m_pill->isHidden() ? QString() : m_pillText->text();
}

// One load attempt for the session's active URL. The new controller is listened to from the start
// but becomes current only after initialise succeeds on a mounted page; the old one is then
// replaced and play is awaited. Any failure (URL, initialise error or time-out, play error)
// unhooks the new controller and goes to handlePlaybackFailure.
QCoro::Task<> YoutubeVideoPlayerPage::loadActiveSource(QPointer<YoutubeVideoPlayerPage> page) {
    if (!page) {
        co_return;
    }
    // The session and URL are taken before any wait, so they remain if the page is destroyed.
    const std::shared_ptr<YoutubeSourceSession> session = page->m_session;
    const QString url = session->activeUrl();
    ControllerRef controller = makeController(url);
    page->listenTo(controller.get());
    if (page->isMounted()) {
        page->m_loading = true;
        page->m_errorText.reset();
        page->refresh();
    }
    session->logAttempt(kStage);

    std::optional<QString> failure;
    if (!isFetchableUrl(url)) {
        // Only web streams reach the player.
        failure = QStringLiteral("not an http or https URL");
    } else {
        failure = co_await initializeWithin(controller, installedTimeout());
    }
    if (!failure) {
        // Success, but the page is gone or not mounted: stop listening and let the controller go
        // without it ever becoming current.
        if (!page || !page->isMounted()) {
            if (page) {
                page->stopListening(controller.get());
            }
            co_return;  // the last hold on the controller goes with this frame
        }
        // Made current before play, so its notifications count in handleControllerUpdate and the
        // view shows it; the previous controller is unhooked and released.
        ControllerRef previous = std::exchange(page->m_controller, controller);
        page->m_video->setController(controller.get());
        if (previous) {
            page->stopListening(previous.get());
            previous.reset();
        }
        try {
            co_await controller->play();
        } catch (...) {
            failure = describeCurrentException();
        }
        if (!failure) {
            session->logSuccess(kStage);
            if (page && page->isMounted()) {
                page->m_loading = false;
                page->m_switching = false;
                // The playing state is read back from the controller after play, not set to true.
                page->m_playing = controller->isPlaying();
                page->refresh();
            }
            co_return;
        }
    }

    // The controller is unhooked on every failure and cleared as current only if it had become
    // current (a play failure); the local reference goes before the handling, so a retry starts
    // without it.
    if (page) {
        page->stopListening(controller.get());
        if (page->m_controller == controller) {
            page->dropCurrentController();
        }
    }
    controller.reset();
    // For example a non-web URL gives "initialize_failed: not an http or https URL".
    const QString reason = QStringLiteral("initialize_failed: ") + *failure;
    co_await handlePlaybackFailure(page, reason);
}

QCoro::Task<> YoutubeVideoPlayerPage::handlePlaybackFailure(QPointer<YoutubeVideoPlayerPage> page,
                                                            QString reason) {
    // m_handlingFailure keeps a second failure, such as a controller error notification arriving
    // meanwhile, from starting a parallel switch.
    if (!page || !page->isMounted() || page->m_handlingFailure) {
        co_return;
    }
    page->m_handlingFailure = true;
    const std::shared_ptr<YoutubeSourceSession> session = page->m_session;
    // When the session switches to a proxy, the page shows the switching state and awaits a fresh
    // load of the new active URL; otherwise it logs the failure and shows the error text.
    if (session->switchToProxy(kStage, reason)) {
        page->dropCurrentController();
        page->m_loading = true;
        page->m_switching = true;
        page->m_errorText.reset();
        page->refresh();
        // Cleared before the reload so the reload's own failure is handled again, leaving it to
        // the session whether another switch is possible.
        page->m_handlingFailure = false;
        co_await loadActiveSource(page);
        co_return;
    }
    session->logFailure(kStage, reason);
    page->m_loading = false;
    page->m_switching = false;
    page->m_errorText = QStringLiteral("Video preview failed to load.");
    page->refresh();
    page->m_handlingFailure = false;
}

void YoutubeVideoPlayerPage::handleControllerUpdate() {
    // Only the current controller counts; one still opening has not become current yet.
    if (!isMounted() || !m_controller) {
        return;
    }
    // A non-empty error from the current controller goes to failure handling instead of a redraw.
    const QString error = m_controller->errorDescription();
    if (!error.isEmpty()) {
        spawn(handlePlaybackFailure(QPointer<YoutubeVideoPlayerPage>(this), error), kTag);
        return;
    }
    const bool loading = !m_controller->isInitialized();
    const bool playing = m_controller->isPlaying();
    if (loading != m_loading || playing != m_playing) {
        m_loading = loading;
        m_playing = playing;
        refresh();
    } else {
        layoutBody();  // the picture's size may have become known
    }
}

// Does nothing until a current controller is initialised. The spawned task holds that controller,
// so it completes even if the controller is replaced; the playing flag is then read from whichever
// controller is current by then.
void YoutubeVideoPlayerPage::togglePlayback() {
    if (!m_controller || !m_controller->isInitialized()) {
        return;
    }
    spawn(
        [](QPointer<YoutubeVideoPlayerPage> page, ControllerRef controller) -> QCoro::Task<> {
            if (controller->isPlaying()) {
                co_await controller->pause();
            } else {
                co_await controller->play();
            }
            if (page && page->isMounted() && page->m_controller) {
                page->m_playing = page->m_controller->isPlaying();
                page->refresh();
            }
        }(QPointer<YoutubeVideoPlayerPage>(this), m_controller),
        kTag);
}

void YoutubeVideoPlayerPage::listenTo(VideoController* controller) {
    // Paired with stopListening, which removes this same connection.
    connect(controller, &VideoController::changed, this, &YoutubeVideoPlayerPage::handleControllerUpdate);
}

void YoutubeVideoPlayerPage::stopListening(VideoController* controller) {
    disconnect(controller, &VideoController::changed, this, &YoutubeVideoPlayerPage::handleControllerUpdate);
}

// Clears the current controller, detaches it from the view and unhooks it; only the page's
// reference is released here, so the controller itself goes when its last holder lets go.
void YoutubeVideoPlayerPage::dropCurrentController() {
    ControllerRef previous = std::exchange(m_controller, nullptr);
    m_video->setController(nullptr);
    if (previous) {
        stopListening(previous.get());
    }
}

// Runs on route close and again from the destructor; the flag makes the second call return at
// once.
void YoutubeVideoPlayerPage::dispose() {
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    dropCurrentController();
}

// Derives every visible piece from the state: video and play disc only with an initialised current
// controller; the cover while loading or on error, with the error icon and text or the spinner and
// a loading or switching message; the source pill only once the session has used a fallback.
void YoutubeVideoPlayerPage::refresh() {
    const bool ready = m_controller && m_controller->isInitialized();
    m_video->setVisible(ready);
    m_playButton->setVisible(ready);
    m_playIcon->setGlyph(m_playing ? MaterialIcons::pause : MaterialIcons::playArrow);

    const bool covered = m_loading || m_errorText.has_value();
    m_cover->setVisible(covered);
    m_spinner->setVisible(!m_errorText);
    m_errorIcon->setVisible(m_errorText.has_value());
    if (m_errorText) {
        m_status->setText(*m_errorText);
    } else {
        m_status->setText(m_switching ? QStringLiteral("Switching to backup stream...")
                                      : QStringLiteral("Loading video..."));
    }
    const bool pill = m_session->fallbackUsed();
    m_pill->setVisible(pill);
    if (pill) {
        m_pillText->setText(QStringLiteral("Source: ") + youtubeSourceTypeName(m_session->sourceType()));
    }
    layoutBody();
    update();
}

void YoutubeVideoPlayerPage::layoutBody() {
    m_appBar->setGeometry(0, 0, width(), kAppBarHeight);
    m_body->setGeometry(0, kAppBarHeight, width(), qMax(0, height() - kAppBarHeight));
    const QRect area = m_body->rect();
    // The video at its own aspect ratio, centred; only the picture takes taps.
    QRect picture = area;
    // Without a controller or a known ratio the picture fills the body. For example a body of
    // 800×600 at ratio 16/9 gives 800×450 centred at y 75; ratio 1 gives 800×800, too tall, so
    // 600×600 at x 100.
    const double ratio = m_controller ? m_controller->aspectRatio() : 0.0;
    if (ratio > 0 && !area.isEmpty()) {
        QSize size(area.width(), qRound(area.width() / ratio));
        if (size.height() > area.height()) {
            size = QSize(qRound(area.height() * ratio), area.height());
        }
        picture = QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
    }
    m_video->setGeometry(picture);
    // The tap layer is stretched over the picture only, so taps on the black bars do not toggle
    // playback.
    for (QWidget* tap : m_video->findChildren<QWidget*>(QStringLiteral("youtubePreviewVideoTap"))) {
        tap->setGeometry(m_video->rect());
    }
    m_playButton->adjustSize();
    m_playButton->move((area.width() - m_playButton->width()) / 2,
                       (area.height() - m_playButton->height()) / 2);
    // Raise order puts the play disc over the video and the cover over both.
    m_playButton->raise();
    m_cover->setGeometry(area);
    m_cover->raise();
}

void YoutubeVideoPlayerPage::resizeEvent(QResizeEvent*) {
    // Children are placed by hand, so every resize lays them out again.
    layoutBody();
}

void YoutubeVideoPlayerPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Black fill under everything, matching the opaque-paint attribute set in the constructor.
    painter.fillRect(rect(), QColor::fromRgba(AppPalette::black));
}

void YoutubeVideoPlayerPage::keyPressEvent(QKeyEvent* event) {
    // Escape goes back, as the back arrow does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        OverlayHost::pop(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
