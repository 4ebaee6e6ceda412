/*
 * Keeps one fractional scroll position, in pages, and places every page from it. Animation, drag
 * and wheel all move that value through setPosition, which clamps it, lays the pages out again and
 * emits pageChanged when the rounded page differs. Animations interpolate from m_from to m_to. A
 * drag records its starting point and its latest speed, and on release passes a target page to
 * settle. Wheel travel is summed until it reaches one step.
 */
#include "features/onboarding/presentation/widgets/slide_pager.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

namespace {
// A flick this fast (pages per second) turns the page whatever the distance.
constexpr double kFlickVelocity = 1.2;
// Wheel or touchpad travel, in eighths of a degree, that turns one page.
constexpr int kWheelStep = 120;
}  // namespace

SlidePager::SlidePager(QWidget* parent) : QWidget(parent) {
    m_animation = new AnimationController(kSettleMs, this);
    connect(m_animation, &AnimationController::changed, this,
            [this] { setPosition(m_from + (m_to - m_from) * m_animation->value()); });
}

void SlidePager::addPage(QWidget* page) {
    // Pages leave mouse events to the pager, so a drag may start anywhere on them.
    page->setParent(this);
    m_pages.append(page);
    page->show();
    layoutPages();
}

void SlidePager::animateToPage(int index, int durationMs, Curve curve) {
    // An empty pager clamps every index to 0.
    index = std::clamp(index, 0, std::max(0, count() - 1));
    m_animation->stop();
    // Starting from the live position rather than a whole page lets a new animation pick up
    // mid-move without a jump.
    m_from = m_position;
    m_to = index;
    m_animation->setDuration(durationMs);
    m_animation->setCurve(curve);
    m_animation->setProgress(0.0);
    m_animation->forward();
}

void SlidePager::jumpToPage(int index) {
    m_animation->stop();
    setPosition(std::clamp<double>(index, 0, maxPosition()));
}

void SlidePager::settle(int index) {
    animateToPage(index, kSettleMs, Curve::EaseOutCubic);
}

void SlidePager::setPosition(double position) {
    m_position = std::clamp(position, 0.0, maxPosition());
    layoutPages();
    // lround picks the page covering most of the view: 1.49 is page 1, and 1.5 is page 2.
    const int current = int(std::lround(m_position));
    if (current != m_current) {
        m_current = current;
        Q_EMIT pageChanged(current);
    }
}

void SlidePager::layoutPages() {
    const int w = width();
    // Right to left, the next page lies on the left.
    const int sign = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (QWidget* page = m_pages[i]) {
            // Example: width 400 at position 0.25 puts page 0 at x -100, page 1 at 300 and page 2
            // at 700. Page 2 is hidden, because only pages overlapping the view stay visible.
            const int x = sign * int(std::lround((i - m_position) * w));
            page->setGeometry(x, 0, w, height());
            page->setVisible(x > -w && x < w);
        }
    }
}

void SlidePager::resizeEvent(QResizeEvent*) {
    layoutPages();
}

void SlidePager::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        layoutPages();
    }
    QWidget::changeEvent(event);
}

void SlidePager::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return QWidget::mousePressEvent(event);
    }
    m_animation->stop();
    m_dragArmed = true;
    m_dragging = false;
    m_pressAt = event->position().toPoint();
    m_pressPosition = m_position;
    m_lastMoveX = event->position().x();
    m_lastMoveAt = Motion::now();
    m_velocity = 0.0;
}

void SlidePager::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragArmed || width() <= 0) {
        return QWidget::mouseMoveEvent(event);
    }
    const double x = event->position().x();
    // Moves within kDragSlop pixels of the press are ignored until the drag starts. After that
    // every move counts, even back inside the slop.
    if (!m_dragging && std::abs(x - m_pressAt.x()) < kDragSlop) {
        return;
    }
    m_dragging = true;
    const qint64 now = Motion::now();
    // dt is floored at 1 ms, so two moves in the same millisecond still give a finite velocity.
    const double dt = std::max<qint64>(1, now - m_lastMoveAt) / 1000.0;
    const double step = -(x - m_lastMoveX) / width();
    m_velocity = step / dt;
    m_lastMoveX = x;
    m_lastMoveAt = now;
    // The position follows the total distance from the press, not the summed steps, so it cannot
    // drift.
    const double moved = -(x - m_pressAt.x()) / width();
    setPosition(m_pressPosition + (layoutDirection() == Qt::RightToLeft ? -moved : moved));
}

void SlidePager::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragArmed) {
        return QWidget::mouseReleaseEvent(event);
    }
    const bool dragged = m_dragging;
    m_dragArmed = false;
    m_dragging = false;
    // A press that never passed the slop releases without settling.
    if (!dragged) {
        return;
    }
    const double travelled = m_position - m_pressPosition;
    int target = int(std::lround(m_pressPosition));
    // Example: pressed at 1.0 and dragged to 1.4, travelled is 0.4, more than a third, so the
    // target is floor(1.0) + 1 = 2. Pressed at 1.2 mid-animation and dragged forward, it also
    // becomes 2, not 3. A short, slow drag returns to lround of the press position.
    if (travelled > 1.0 / 3.0 || m_velocity > kFlickVelocity) {
        target = int(std::floor(m_pressPosition)) + 1;
    } else if (travelled < -1.0 / 3.0 || m_velocity < -kFlickVelocity) {
        target = int(std::ceil(m_pressPosition)) - 1;
    }
    settle(target);
}

void SlidePager::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // Only sideways scrolling turns pages; Shift turns a plain wheel sideways.
    int sideways = delta.x();
    if (sideways == 0 && (event->modifiers() & Qt::ShiftModifier)) {
        sideways = delta.y();
    }
    if (sideways == 0) {
        return QWidget::wheelEvent(event);
    }
    event->accept();
    m_wheelAccumulated += sideways;
    if (std::abs(m_wheelAccumulated) < kWheelStep) {
        return;
    }
    // A positive sum goes back one page and a negative one forward. Any travel beyond one step is
    // dropped with the reset.
    const int direction = m_wheelAccumulated > 0 ? -1 : 1;
    m_wheelAccumulated = 0;
    // During an animation the step counts from its target, so quick repeated steps move page by
    // page instead of restarting from the page on screen. settle clamps at both ends.
    const int base = m_animation->isAnimating() ? int(std::lround(m_to)) : m_current;
    settle(base + direction);
}
