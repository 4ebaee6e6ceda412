/*
 * Shows a borrowed video controller's frames across the whole page on black, with a dimmed
 * controls layer holding a centred play/pause button and a separate close button. The controller's
 * changed signal drives videoListener, which tracks the playing state, shows the controls on pause
 * and arms or cancels the auto-hide. Every state change ends in refresh, which swaps the centre
 * glyph and shows or hides the layer and the close button. Auto-hide uses generation numbers: each
 * schedule stamps m_hideTimer with a fresh one and a cancel sets it to 0, so a delayed callback
 * that finds another value does nothing.
 */
#include "features/history/presentation/pages/fullscreen_video_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/media/video_frame_view.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/round_tap_button.h"
#include "platform/core/task_utils.h"

namespace {

// Black at the given opacity: 0.26 for the dimmed layer, 0.54 and 0.45 for the two button
// backgrounds.
QColor blackAt(qreal alpha) {
    QColor color(Qt::black);
    color.setAlphaF(alpha);
    return color;
}

// The dimmed layer over the whole page while the controls show; a click plays or pauses.
class ControlsLayer : public QWidget {
public:
    explicit ControlsLayer(QWidget* parent) : QWidget(parent) {}
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), blackAt(0.26));
    }
    // Accepting the press makes the layer receive the release, so the press never reaches the
    // page, whose release would toggle the controls instead.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // Only a release inside the layer counts as a tap, so a drag that ends outside does
        // nothing; the callback is copied so the call runs on its own copy even if onTap changes
        // during it.
        if (rect().contains(event->position().toPoint()) && onTap) {
            auto tap = onTap;
            tap();
        }
    }
};

}  // namespace

FullscreenVideoPage::FullscreenVideoPage(VideoController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("fullscreenVideoPage"));
    // paintEvent fills the whole rect black, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_view = new VideoFrameView(controller, this);
    // Clicks pass through the frame to the page, so a click on the video while the controls are
    // hidden shows them.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* layer = new ControlsLayer(this);
    layer->setObjectName(QStringLiteral("fullscreenControls"));
    // A tap anywhere on the dimmed layer plays or pauses, just like the centre button.
    layer->onTap = [this] { togglePlay(); };
    m_controls = layer;
    m_centerIcon = new IconView(MaterialIcons::playArrow, 48, Qt::white);
    auto* center = new RoundTapButton(layer, blackAt(0.54));
    center->setChild(m_centerIcon, 16);
    center->setObjectName(QStringLiteral("fullscreenPlayButton"));
    center->onTap = [this] { togglePlay(); };
    KeyboardPress::install(center, FocusRing::ShapeOf([center] {
                               return FocusShape{QRectF(center->rect()), 0, true};
                           }));
    m_centerButton = center;
    auto* close = new RoundTapButton(this, blackAt(0.45));
    close->setChild(new IconView(MaterialIcons::close, 24, Qt::white), 8);
    close->setObjectName(QStringLiteral("fullscreenCloseButton"));
    close->onTap = [this] { OverlayHost::pop(this); };
    KeyboardPress::install(close, FocusRing::ShapeOf([close] {
                               return FocusShape{QRectF(close->rect()), 0, true};
                           }));
    m_closeButton = close;

    // A null controller counts as not playing, so the controls start shown and are never
    // auto-hidden.
    m_isPlaying = controller && controller->isPlaying();
    m_showControls = !m_isPlaying;
    if (controller) {
        connect(controller, &VideoController::changed, this, &FullscreenVideoPage::videoListener);
    }
    if (m_isPlaying) {
        scheduleControlsAutoHide();
    }
    refresh();
}

FullscreenVideoPage::~FullscreenVideoPage() {
    // The controller stays the card's: it is neither paused nor released here.
    cancelHideTimer();
}

// Nothing is pushed without a host or a controller. The builder holds a QPointer, so a controller
// destroyed before the page is built reaches the page as null, and every method of the page
// returns early on null.
void FullscreenVideoPage::open(QWidget* context, VideoController* controller) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host || !controller) {
        return;
    }
    RouteOptions options = RouteOptions::page();
    options.name = QStringLiteral("FullscreenVideoPage");
    QPointer<VideoController> borrowed(controller);
    const ContentBuilder builder = [borrowed](QWidget* parent) -> QWidget* {
        return new FullscreenVideoPage(borrowed.data(), parent);
    };
    host->push(options, builder);
}

void FullscreenVideoPage::videoListener() {
    if (!m_controller) {
        return;
    }
    const bool playing = m_controller->isPlaying();
    // Signals that leave the playing state unchanged are ignored, so they neither show the
    // controls nor restart the countdown.
    if (playing == m_isPlaying) {
        return;
    }
    m_isPlaying = playing;
    if (!playing) {
        m_showControls = true;
    }
    refresh();
    if (playing) {
        scheduleControlsAutoHide();
    } else {
        cancelHideTimer();
    }
}

// Example: the stamp becomes 3 and is stored in m_hideTimer; after 2000 ms the callback runs only
// if the page still exists and the stamp is still 3. A newer schedule (4) or a cancel (0) turns it
// into a no-op. Pre-increment makes the first stamp 1, so 0 always means none.
void FullscreenVideoPage::scheduleControlsAutoHide() {
    cancelHideTimer();
    const quint64 generation = ++m_hideGeneration;
    m_hideTimer = generation;
    QPointer<FullscreenVideoPage> self(this);
    Motion::after(this, kAutoHideMs, [self, generation] {
        if (!self || self->m_hideTimer != generation) {
            return;
        }
        self->m_hideTimer = 0;
        // The controls hide only if the video is still playing when the delay ends.
        if (self->m_controller && self->m_controller->isPlaying()) {
            self->m_showControls = false;
            self->refresh();
        }
    });
}

void FullscreenVideoPage::cancelHideTimer() {
    // The pending delay keeps running; clearing the stamp is what makes its callback return.
    m_hideTimer = 0;
}

void FullscreenVideoPage::toggleControls() {
    m_showControls = !m_showControls;
    refresh();
    // Showing the controls while playing starts the countdown; hiding them, or showing them while
    // paused, clears any pending one.
    if (m_showControls && m_controller && m_controller->isPlaying()) {
        scheduleControlsAutoHide();
    } else {
        cancelHideTimer();
    }
}

void FullscreenVideoPage::togglePlay() {
    if (!m_controller) {
        return;
    }
    // The coroutine decides play or pause from the controller when it runs. QPointers let it
    // notice a page or controller destroyed during the await. m_isPlaying is not set here; the
    // controller's changed signal updates it through videoListener.
    auto run = [](QPointer<FullscreenVideoPage> page, QPointer<VideoController> controller) -> QCoro::Task<> {
        if (!controller) {
            co_return;
        }
        if (controller->isPlaying()) {
            page->cancelHideTimer();
            co_await controller->pause();
            if (page) {
                page->m_showControls = true;
                page->refresh();
            }
        } else {
            co_await controller->play();
            if (page) {
                page->m_showControls = true;
                page->refresh();
                page->scheduleControlsAutoHide();
            }
        }
    };
    QPointer<FullscreenVideoPage> self(this);
    QPointer<VideoController> controller = m_controller;
    spawn(run(self, controller), QStringLiteral("fullscreen video"));
}

void FullscreenVideoPage::refresh() {
    m_centerIcon->setGlyph(m_isPlaying ? MaterialIcons::pause : MaterialIcons::playArrow);
    m_controls->setVisible(m_showControls);
    m_closeButton->setVisible(m_showControls);
    // Keeps the close button above the controls layer, which covers the whole page.
    m_closeButton->raise();
    update();
}

void FullscreenVideoPage::resizeEvent(QResizeEvent*) {
    m_view->setGeometry(rect());
    m_controls->setGeometry(rect());
    m_centerButton->adjustSize();
    // Centres the button: on an 800×600 page an 80×80 button lands at (360, 260).
    m_centerButton->move((width() - m_centerButton->width()) / 2, (height() - m_centerButton->height()) / 2);
    m_closeButton->adjustSize();
    m_closeButton->move(16, 16);
}

void FullscreenVideoPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void FullscreenVideoPage::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void FullscreenVideoPage::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Only a release inside the page toggles the controls. While the layer is shown it takes the
    // clicks, so this mostly happens while the controls are hidden.
    if (rect().contains(event->position().toPoint())) {
        toggleControls();
    }
}

void FullscreenVideoPage::keyPressEvent(QKeyEvent* event) {
    // Escape leaves as the close button does, even while the controls are hidden.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        OverlayHost::pop(this);
        return;
    }
    // Other keys go through the default handling.
    QWidget::keyPressEvent(event);
}
