/*
 * One overlay layer: a full-size route that paints a fading barrier and positions its single
 * content widget by kind. A side panel or page slides in from the right, a bottom sheet rises from
 * the bottom, and a dialog fades in. The host calls enter after pushing and leave when closing.
 * leave stores the result in the shared RouteOutcome, resumes the coroutines waiting on result
 * through the event loop, and runs the animation backwards; when it finishes, the route deletes
 * itself. Because awaiters hold the outcome by shared_ptr, it outlives the route.
 */
#include "infrastructure/shared/views/overlay_route.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"

namespace {
struct OutcomeAwaiter {
    std::shared_ptr<RouteOutcome> outcome;
    // Ready at once when the route has already closed, so awaiting it then returns the stored
    // value without suspending.
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> handle) { outcome->waiters.push_back(handle); }
    std::optional<QVariant> await_resume() const { return outcome->value; }
};

QCoro::Task<std::optional<QVariant>> awaitOutcome(std::shared_ptr<RouteOutcome> outcome) {
    // A named awaiter: g++ 12 destroys a braced temporary inside co_await twice.
    OutcomeAwaiter awaiter{std::move(outcome)};
    co_return co_await awaiter;
}

// Content whose height depends on its width is asked at the real width; any other gives its
// preferred height.
int contentHeightFor(QWidget* content, int width) {
    if (content->hasHeightForWidth()) {
        return content->heightForWidth(width);
    }
    return content->sizeHint().height();
}
}  // namespace

RouteOptions RouteOptions::sidePanel(bool dismissible) {
    RouteOptions o;
    o.kind = RouteKind::SidePanel;
    o.dismissible = dismissible;
    o.transitionMs = 300;
    return o;
}

RouteOptions RouteOptions::dialog(bool dismissible, QColor barrier) {
    RouteOptions o;
    o.kind = RouteKind::Dialog;
    o.dismissible = dismissible;
    o.barrierColor = barrier;
    o.transitionMs = 150;
    return o;
}

RouteOptions RouteOptions::bottomSheet(bool dismissible) {
    RouteOptions o;
    o.kind = RouteKind::BottomSheet;
    o.dismissible = dismissible;
    o.transitionMs = 250;
    // Slides in over 250 ms and out over 200 ms, at most 640 wide.
    o.reverseTransitionMs = 200;
    o.maxWidth = 640;
    return o;
}

RouteOptions RouteOptions::page() {
    RouteOptions o;
    o.kind = RouteKind::Page;
    o.dismissible = false;
    // A transparent barrier makes paintEvent draw nothing, yet the route still takes the clicks
    // beneath it.
    o.barrierColor = Qt::transparent;
    o.transitionMs = 300;
    return o;
}

OverlayRoute::OverlayRoute(OverlayHost* host, const RouteOptions& options)
    : QWidget(host), m_options(options), m_host(host), m_outcome(std::make_shared<RouteOutcome>()) {
    setObjectName(options.name.isEmpty() ? QStringLiteral("OverlayRoute") : options.name);
    // StrongFocus lets focusLayer fall back to the route itself when its content has nothing to
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    m_animation = new AnimationController(options.transitionMs, this);
    m_animation->setReverseDuration(options.reverseTransitionMs);
    switch (options.kind) {
        case RouteKind::SidePanel:
            m_animation->setCurve(Curve::EaseOutCubic);
            m_animation->setReverseCurve(Curve::EaseInCubic);
            break;
        case RouteKind::Dialog:
            m_animation->setCurve(Curve::EaseOut);
            m_animation->setReverseCurve(Curve::EaseOut);
            break;
        case RouteKind::BottomSheet:
        case RouteKind::Page:
            m_animation->setCurve(Curve::EaseOutCubic);
            m_animation->setReverseCurve(Curve::EaseInCubic);
            break;
    }
    connect(m_animation, &AnimationController::changed, this, [this] {
        layoutContent();
        update();
    });
    // On finishing, any dialog fade effect is removed, and a leaving route hides and deletes
    // itself.
    connect(m_animation, &AnimationController::finished, this, [this] {
        if (m_content) {
            m_content->setGraphicsEffect(nullptr);
        }
        if (m_closing) {
            hide();
            deleteLater();
        }
    });
}

void OverlayRoute::setContent(QWidget* content) {
    m_content = content;
    if (content) {
        // Reparenting would drop a focus request the builder made.
        if (content->parentWidget() != this) {
            content->setParent(this);
        }
        content->show();
    }
    layoutContent();
}

QCoro::Task<std::optional<QVariant>> OverlayRoute::result() const {
    // Each call makes a new task over the same outcome, so several callers can await one route.
    return awaitOutcome(m_outcome);
}

QRect OverlayRoute::restingContentRect() const {
    const QRect area = rect();
    if (!m_content) {
        return {};
    }
    switch (m_options.kind) {
        case RouteKind::SidePanel: {
            const int w = std::min(m_options.panelWidth, area.width());
            return QRect(area.width() - w, 0, w, area.height());
        }
        case RouteKind::Page:
            return area;
        case RouteKind::BottomSheet: {
            const int w = m_options.maxWidth > 0 ? std::min(m_options.maxWidth, area.width()) : area.width();
            // A bottom sheet is capped at 9/16 of the height. In an 800-high area, a 600-high
            // content is cut to 450 and sits flush with the bottom.
            const int h = std::min(contentHeightFor(m_content, w), area.height() * 9 / 16);
            return QRect((area.width() - w) / 2, area.height() - h, w, h);
        }
        case RouteKind::Dialog: {
            const QRect room = area.marginsRemoved(m_options.inset);
            // Width is maxWidth if set, else the content's hint, capped by the room and the
            // content's maximumWidth. It is then raised to the minimum size hint as far as the
            // room allows. Example: room 500, hint 300, minimum hint 350 gives 350.
            int w = m_options.maxWidth > 0 ? m_options.maxWidth : m_content->sizeHint().width();
            w = std::max(0, std::min({w, room.width(), m_content->maximumWidth()}));
            w = std::max(w, std::min(m_content->minimumSizeHint().width(), room.width()));
            const int h = std::max(0, std::min(contentHeightFor(m_content, w), room.height()));
            return QRect(room.x() + (room.width() - w) / 2, room.y() + (room.height() - h) / 2, w, h);
        }
    }
    return {};
}

void OverlayRoute::layoutContent() {
    if (!m_content) {
        return;
    }
    QRect target = restingContentRect();
    const double v = m_animation->value();
    switch (m_options.kind) {
        case RouteKind::SidePanel:
        case RouteKind::Page:
            // v runs from 0 to 1: at 0 the content lies one full width to the right, at 1 it is at
            // rest. Example: width 400 and v 0.25 shift it right by 300 px.
            target.translate(int(std::lround(target.width() * (1.0 - v))), 0);
            break;
        case RouteKind::BottomSheet:
            target.translate(0, int(std::lround(target.height() * (1.0 - v))));
            break;
        case RouteKind::Dialog:
            // Opacity is set only while animating; the finished handler then removes the effect,
            // so the resting dialog paints without it.
            if (m_animation->isAnimating()) {
                auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect());
                if (!effect) {
                    effect = new QGraphicsOpacityEffect(m_content);
                    m_content->setGraphicsEffect(effect);
                }
                effect->setOpacity(v);
            }
            break;
    }
    if (m_content->geometry() != target) {
        m_content->setGeometry(target);
    }
}

void OverlayRoute::enter() {
    // Starting at 0 and laying out first places the content at its starting position before the
    // first frame.
    m_animation->setProgress(0.0);
    layoutContent();
    m_animation->forward();
}

void OverlayRoute::leave(std::optional<QVariant> value) {
    // Later calls are ignored, so the first result given is the one awaiters receive.
    if (m_closing) {
        return;
    }
    m_closing = true;
    // A closing route lets clicks through to what lies below, as its barrier fades.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_outcome->done = true;
    m_outcome->value = std::move(value);
    for (auto handle : std::exchange(m_outcome->waiters, {})) {
        // Waiters resume from the event loop, not inline, so they run only after leave and the
        // caller's close have returned.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    Q_EMIT closed();
    m_animation->reverse();
}

void OverlayRoute::paintEvent(QPaintEvent*) {
    if (m_options.barrierColor.alpha() == 0) {
        return;
    }
    QColor barrier = m_options.barrierColor;
    // The barrier's alpha follows the animation progress through the Ease curve, fading in on
    // enter and out on leave. Example: a barrier at alpha 0.5 and progress 1 paints at 0.5.
    const double fade = applyCurve(Curve::Ease, m_animation->progress());
    barrier.setAlphaF(float(barrier.alphaF() * fade));
    QPainter painter(this);
    painter.fillRect(rect(), barrier);
}

void OverlayRoute::resizeEvent(QResizeEvent*) {
    layoutContent();
}

bool OverlayRoute::event(QEvent* event) {
    // A dialog or bottom sheet whose content grew or shrank (a line shown, a state changed)
    // takes its new height.
    if (event->type() == QEvent::LayoutRequest) {
        layoutContent();
    }
    return QWidget::event(event);
}

void OverlayRoute::mousePressEvent(QMouseEvent* event) {
    // Everything under the route is blocked; only a click outside the content may dismiss.
    m_pressOnBarrier = !(m_content && m_content->geometry().contains(event->position().toPoint()));
    event->accept();
}

void OverlayRoute::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool onBarrier = !(m_content && m_content->geometry().contains(event->position().toPoint()));
    // Closes only when both press and release land outside the content, so a drag that starts in
    // the content and ends on the barrier does not dismiss it.
    if (m_pressOnBarrier && onBarrier && m_options.dismissible && !m_closing && m_host) {
        m_host->close(this);
    }
    m_pressOnBarrier = false;
}

void OverlayRoute::wheelEvent(QWheelEvent* event) {
    // Accepted so that the wheel never reaches what lies below the route.
    event->accept();
}
