/*
 * Draws the trim track and turns a left-button drag into range updates. Press, move and release
 * feed beginDrag, updateDrag and endDrag, which can also be called directly. updateDrag runs the
 * pointer's x through TrimRange::msAtX and then moveStart or moveEnd, stores the result and passes
 * it to onRangeDragged. The time bubble is a sibling widget on the track's parent. syncBubble
 * recreates, places or hides it after every change of drag state, range, size or position.
 */
#include "infrastructure/shared/views/trim_track_view.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/text_style.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "platform/core/clock.h"
#include "platform/haptics/haptic_feedback.h"

// The dark blue time label over a dragged handle. It lives on the track's parent so it can
// float above the track's clip.
class TrimTimeBubble : public QWidget {
public:
    explicit TrimTimeBubble(QWidget* parent) : QWidget(parent) {
        // The bubble floats over its siblings, so presses on it fall through to what lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(TrimTrackView::kBubbleWidth, TrimTrackView::kBubbleHeight);
    }
    void setText(const QString& text) {
        if (text != m_text) {
            m_text = text;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppPalette::trimNavy));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        TextStyle style;
        style.size = 12;
        style.weight = 700;
        painter.setFont(style.font());
        painter.setPen(QColor::fromRgba(AppPalette::white));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

TrimTrackView::TrimTrackView(HapticFeedback* haptics, QWidget* parent)
    : QWidget(parent), m_haptics(haptics ? haptics : &HapticFeedback::silent()) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeHorCursor);
    m_timeText = &TrimRange::formatDuration;
    DirectionRules::keepMediaScaleLeftToRight(this);
}

TrimTrackView::~TrimTrackView() {
    // The bubble is a child of the parent, not of the track, so it does not go with the track. The
    // QPointer is null if the parent has already deleted it.
    delete m_bubble.data();
}

void TrimTrackView::setDurationMs(qint64 durationMs) {
    m_durationMs = std::max<qint64>(0, durationMs);
    update();
}

void TrimTrackView::setRange(qint64 startMs, qint64 endMs) {
    // Stored as given, with no clamping; only drags clamp.
    m_startMs = startMs;
    m_endMs = endMs;
    syncBubble();
    update();
}

void TrimTrackView::setPositionMs(qint64 positionMs) {
    if (positionMs != m_positionMs) {
        m_positionMs = positionMs;
        update();
    }
}

void TrimTrackView::setTimeText(std::function<QString(qint64)> timeText) {
    // An empty function puts back the MM:SS default. syncBubble then refreshes the text of a drag
    // in progress.
    m_timeText = timeText ? std::move(timeText) : std::function<QString(qint64)>(&TrimRange::formatDuration);
    syncBubble();
}

double TrimTrackView::startX() const {
    // Example: start 2500 of 10000 ms on a 320-wide track gives 0.25 * 320 = 80.
    return TrimRange::fraction(m_startMs, totalMs()) * width();
}

double TrimTrackView::endX() const {
    return TrimRange::fraction(m_endMs, totalMs()) * width();
}

double TrimTrackView::positionX() const {
    return TrimRange::fraction(m_positionMs, totalMs()) * width();
}

// The handles may not fit a track narrower than themselves; the upper bound then wins.
static double clampLeft(double value, double lo, double hi) {
    return std::min(std::max(value, lo), hi);
}

QRectF TrimTrackView::startHandleRect() const {
    const double w = width();
    // The 20-wide handle is centred on its edge, 10 each side. At start 0 it may stick 4 past the
    // left edge, where the rounded clip cuts it.
    return QRectF(clampLeft(startX() - 10, -4, w - kHandleWidth), 0, kHandleWidth, height());
}

QRectF TrimTrackView::endHandleRect() const {
    const double w = width();
    // Unlike the start handle, the end handle stops at the left edge itself.
    return QRectF(clampLeft(endX() - 10, 0, w - kHandleWidth), 0, kHandleWidth, height());
}

QRectF TrimTrackView::playheadLineRect() const {
    return QRectF(clampLeft(positionX() - 1, 0, width() - 2), 4, 2, height() - 8);
}

QRectF TrimTrackView::playheadDotRect() const {
    return QRectF(clampLeft(positionX() - 4, 0, width() - 8), 0, 8, 8);
}

QRectF TrimTrackView::bubbleRect() const {
    if (!m_dragging || m_activeThumb == TrimThumb::none) {
        return {};
    }
    const double x = m_activeThumb == TrimThumb::start ? startX() : endX();
    // The bubble's left sits 24 left of the handle, kept inside the track's width. Its negative
    // top puts it above the track, outside the track's own area.
    return QRectF(clampLeft(x - 24, 0, width() - kBubbleWidth), -kBubbleLift, kBubbleWidth, kBubbleHeight);
}

QString TrimTrackView::bubbleText() const {
    if (!m_dragging || m_activeThumb == TrimThumb::none) {
        return {};
    }
    return m_timeText(m_activeThumb == TrimThumb::start ? m_startMs : m_endMs);
}

void TrimTrackView::beginDrag(double x) {
    // pickThumb never returns none, so every drag has an active handle from here on.
    m_activeThumb = TrimRange::pickThumb(x, startX(), endX());
    m_dragging = true;
    syncBubble();
    update();
    m_haptics->selectionClick();
    if (m_onDragStarted) {
        m_onDragStarted(m_activeThumb);
    }
}

void TrimTrackView::updateDrag(double x) {
    const qint64 now = Clock::nowMs();
    // The time is compared against the last applied update, even one from an earlier drag. Dropped
    // moves do not touch the stored range.
    if (now - m_lastDragUpdateMs < kThrottleMs) {
        return;
    }
    m_lastDragUpdateMs = now;
    // Without a preceding beginDrag no handle is active, yet the time still counts as an update.
    if (m_activeThumb == TrimThumb::none) {
        return;
    }
    const qint64 total = totalMs();
    const qint64 ms = TrimRange::msAtX(x, width(), total);
    TrimDragUpdate result;
    result.thumb = m_activeThumb;
    if (m_activeThumb == TrimThumb::start) {
        const TrimRange::Move move = TrimRange::moveStart(ms, m_startMs, m_endMs);
        if (move.atBound) {
            m_haptics->lightImpact();
        }
        m_startMs = move.value;
    } else {
        // The end's upper bound is the measured length: the duration, or 1 while it is unknown.
        const TrimRange::Move move = TrimRange::moveEnd(ms, m_endMs, m_startMs, total);
        if (move.atBound) {
            m_haptics->lightImpact();
        }
        m_endMs = move.value;
    }
    result.startMs = m_startMs;
    result.endMs = m_endMs;
    // Example: position 9000 and range 2000..8000 give 8000. If setRange left the start past the
    // end, the position stays as it is.
    result.positionMs = TrimRange::clampOrKeep(m_positionMs, m_startMs, m_endMs);
    syncBubble();
    update();
    if (m_onRangeDragged) {
        m_onRangeDragged(result);
    }
}

void TrimTrackView::endDrag() {
    // A second endDrag, or one from hideEvent after a release, does nothing and does not report
    // again.
    if (!m_dragging && m_activeThumb == TrimThumb::none) {
        return;
    }
    m_dragging = false;
    m_activeThumb = TrimThumb::none;
    syncBubble();
    update();
    if (m_onDragEnded) {
        m_onDragEnded();
    }
}

void TrimTrackView::syncBubble() {
    const QRectF bubble = bubbleRect();
    QWidget* host = parentWidget();
    // With no drag or no parent the bubble is hidden but kept for the next drag.
    if (bubble.isEmpty() || !host) {
        if (m_bubble) {
            m_bubble->hide();
        }
        return;
    }
    // After a reparent the old bubble sits on the wrong host, so it is replaced by one on the new
    // host.
    if (!m_bubble || m_bubble->parentWidget() != host) {
        delete m_bubble.data();
        m_bubble = new TrimTimeBubble(host);
    }
    m_bubble->setText(bubbleText());
    // The bubble rect is in track coordinates, while the bubble lives in the parent's.
    m_bubble->move(mapToParent(bubble.topLeft().toPoint()));
    m_bubble->raise();
    m_bubble->show();
}

void TrimTrackView::paintHandle(QPainter& painter, const QRectF& rect, bool glowing) const {
    const QColor navy = QColor::fromRgba(AppPalette::trimNavy);
    if (glowing) {
        // A soft glow: a few widening translucent rounds stand in for the blurred shadow.
        QColor glow = navy;
        // Four rounds with 12, 9.5, 7 and 4.5 of growth, each at alpha 0.125. Where they overlap
        // near the handle they stack into a darker core.
        for (int i = 4; i >= 1; --i) {
            glow.setAlphaF(0.5 * 0.25);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            const qreal grow = 2 + i * 2.5;
            painter.drawRoundedRect(rect.adjusted(-grow, -grow, grow, grow), 6 + grow, 6 + grow);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(navy);
    painter.drawRoundedRect(rect, 6, 6);
    painter.setBrush(QColor::fromRgba(AppPalette::white));
    const qreal cx = rect.center().x();
    const qreal cy = rect.center().y();
    // Three white grip bars, 8 by 1.5, at the centre and 4 above and below it.
    for (int i = -1; i <= 1; ++i) {
        painter.drawRoundedRect(QRectF(cx - 4, cy + i * 4 - 0.75, 8, 1.5), 0.75, 0.75);
    }
}

void TrimTrackView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const double w = width();
    QPainterPath clip;
    clip.addRoundedRect(track, kRadius, kRadius);
    // Everything below is cut to the rounded track, including handles that reach past its edges.
    painter.setClipPath(clip);

    QLinearGradient gradient(track.topLeft(), track.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgba(AppPalette::trimTrackTop));
    gradient.setColorAt(1, QColor::fromRgba(AppPalette::trimTrackBottom));
    painter.fillRect(track, gradient);

    const double sX = startX();
    const double eX = endX();
    const QColor veil = QColor::fromRgba(AppPalette::trimVeil);
    if (sX > 0) {
        painter.fillRect(QRectF(0, 0, sX, height()), veil);
    }
    if (eX < w) {
        painter.fillRect(QRectF(eX, 0, w - eX, height()), veil);
    }

    QColor frame = QColor::fromRgba(AppPalette::trimNavy);
    frame.setAlphaF(0.35f);
    // The frame runs between the handles' inner edges, from sX + 10 to eX - 10. Example: sX 80 and
    // eX 240 give 140 wide from 90. It never goes negative when the handles overlap.
    const double frameWidth = std::clamp(std::clamp(eX - sX, 0.0, w) - 20, 0.0, std::max(0.0, w));
    painter.fillRect(QRectF(sX + 10, 0, frameWidth, 2), frame);
    painter.fillRect(QRectF(sX + 10, height() - 2, frameWidth, 2), frame);

    // The handles are painted over the veils and the frame, and the playhead over everything.
    paintHandle(painter, startHandleRect(), m_dragging && m_activeThumb == TrimThumb::start);
    paintHandle(painter, endHandleRect(), m_dragging && m_activeThumb == TrimThumb::end);

    const QColor red = QColor::fromRgba(AppPalette::playheadRed);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawRect(playheadLineRect());
    painter.drawEllipse(playheadDotRect());
}

void TrimTrackView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Other buttons are left for the parent to handle.
        event->ignore();
        return;
    }
    event->accept();
    beginDrag(event->position().x());
}

void TrimTrackView::mouseMoveEvent(QMouseEvent* event) {
    // A move after the button was let go outside a release, or after the drag was cancelled, is
    // not applied.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    updateDrag(event->position().x());
}

void TrimTrackView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    endDrag();
}

void TrimTrackView::hideEvent(QHideEvent* event) {
    // Hiding cancels a drag in progress, which clears the bubble and reports onDragEnded.
    endDrag();
    QWidget::hideEvent(event);
}

void TrimTrackView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bubble's place is derived from the track's geometry, so it follows every resize.
    syncBubble();
}

void TrimTrackView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A move of the track within its parent shifts the bubble by the same amount.
    syncBubble();
}
