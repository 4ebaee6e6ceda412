#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

#include "infrastructure/shared/views/trim_range.h"

class HapticFeedback;
class TrimTimeBubble;

// One applied drag update of a trim track: the new range and the playhead pulled into it.
struct TrimDragUpdate {
    TrimThumb thumb = TrimThumb::none;
    qint64 startMs = 0;
    qint64 endMs = 0;
    // The current position clamped into the new range: where the player should seek to.
    qint64 positionMs = 0;
};

// The kept range of a medium on a 96-high rounded track, the start at the left in every
// language (media time runs left to right, see direction_rules.h): white veils over the dropped parts,
// two 20-wide handles, a selection frame and the red playhead. A horizontal drag moves the
// handle nearer to where it started (the start handle on a tie) and floats a time bubble 38
// above the track while it lasts.
//
// Drag updates are thinned to one per 16 ms of wall-clock time (Clock::nowMs), the rest are
// dropped. An applied update clamps the range (TrimRange: span of 500 ms or more; a medium
// shorter than that keeps its range), shows it and reports it through onRangeDragged; the
// owner decides what the playhead and the player do. Drag start gives a selection click,
// every applied update that lands on a bound a light impact.
class TrimTrackView : public QWidget {
    Q_OBJECT
public:
    explicit TrimTrackView(HapticFeedback* haptics = nullptr, QWidget* parent = nullptr);
    ~TrimTrackView() override;

    // The medium's length in ms (0 while unknown: the track then measures against 1 ms).
    void setDurationMs(qint64 durationMs);
    void setRange(qint64 startMs, qint64 endMs);
    void setPositionMs(qint64 positionMs);
    qint64 durationMs() const { return m_durationMs; }
    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    qint64 positionMs() const { return m_positionMs; }

    TrimThumb activeThumb() const { return m_activeThumb; }
    bool isDragging() const { return m_dragging; }

    void setOnDragStarted(std::function<void(TrimThumb)> callback) { m_onDragStarted = std::move(callback); }
    void setOnRangeDragged(std::function<void(const TrimDragUpdate&)> callback) {
        m_onRangeDragged = std::move(callback);
    }
    // Called at the end and at the cancellation of a drag.
    void setOnDragEnded(std::function<void()> callback) { m_onDragEnded = std::move(callback); }
    // The bubble's text for a time (MM:SS unless set).
    void setTimeText(std::function<QString(qint64)> timeText);

    // The gesture in track coordinates (the pointer handlers call these; so can tests).
    void beginDrag(double x);
    void updateDrag(double x);
    void endDrag();

    // Geometry in track coordinates, for the painter and for tests.
    double startX() const;
    double endX() const;
    double positionX() const;
    QRectF startHandleRect() const;
    QRectF endHandleRect() const;
    QRectF playheadLineRect() const;
    QRectF playheadDotRect() const;
    // The floating bubble while a handle is dragged (its top 38 above the track), else empty.
    QRectF bubbleRect() const;
    QString bubbleText() const;
    // The last applied drag update (ms since the epoch), kept across drags.
    qint64 lastDragUpdateMs() const { return m_lastDragUpdateMs; }

    static constexpr int kHeight = 96;
    static constexpr int kHandleWidth = 20;
    static constexpr int kBubbleWidth = 56;
    static constexpr int kBubbleHeight = 28;
    static constexpr int kBubbleLift = 38;
    static constexpr int kThrottleMs = 16;
    static constexpr qreal kRadius = 16;

    QSize sizeHint() const override { return QSize(320, kHeight); }
    QSize minimumSizeHint() const override { return QSize(80, kHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    qint64 totalMs() const { return TrimRange::trackTotalMs(m_durationMs); }
    void paintHandle(QPainter& painter, const QRectF& rect, bool glowing) const;
    void syncBubble();

    HapticFeedback* m_haptics;
    qint64 m_durationMs = 0;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    qint64 m_positionMs = 0;
    TrimThumb m_activeThumb = TrimThumb::none;
    bool m_dragging = false;
    qint64 m_lastDragUpdateMs = 0;
    std::function<void(TrimThumb)> m_onDragStarted;
    std::function<void(const TrimDragUpdate&)> m_onRangeDragged;
    std::function<void()> m_onDragEnded;
    std::function<QString(qint64)> m_timeText;
    QPointer<TrimTimeBubble> m_bubble;
};
