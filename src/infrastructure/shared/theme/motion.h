#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

// Easing curves used by the views.
enum class Curve { Linear, Ease, EaseIn, EaseOut, EaseInOut, EaseInCubic, EaseOutCubic, EaseInOutCubic };

double applyCurve(Curve curve, double t);

// The one clock every view animation and view delay runs on.
//
// Animation durations are multiplied by a process-wide scale (tests set it to zero so
// transitions end at once). Delays are not scaled, but a test can stop the clock and move it
// by hand, so timings are checked without waiting.
class Motion {
public:
    static double durationScale();
    static void setDurationScale(double scale);

    // Milliseconds on the motion clock.
    static qint64 now();
    // Manual time: the clock moves only through advance(), which fires due delays and frames.
    static void setManualClock(bool manual);
    static bool isManualClock();
    static void advance(qint64 ms);

    // Calls `callback` after `ms` on the motion clock, unless `context` is gone by then.
    static void after(QObject* context, int ms, std::function<void()> callback);
};

// A progress value in [0, 1] that runs forwards or backwards over a duration; views read
// value() while painting. changed() is emitted on every frame while it runs.
class AnimationController : public QObject {
    Q_OBJECT
public:
    explicit AnimationController(int durationMs, QObject* parent = nullptr);
    ~AnimationController() override;

    void setDuration(int ms) { m_durationMs = ms; }
    void setReverseDuration(int ms) { m_reverseDurationMs = ms; }
    void setCurve(Curve curve) { m_curve = curve; }
    void setReverseCurve(Curve curve) { m_reverseCurve = curve; }

    void forward();
    void reverse();
    // Runs forwards and backwards without end (or restarts from 0 when `reverse` is false).
    void repeat(bool reverse = true);
    void stop();
    // Jumps to `progress` without animating.
    void setProgress(double progress);

    double progress() const;  // linear
    double value() const;     // through the curve of the current direction
    bool isAnimating() const { return m_running; }
    bool isForward() const { return m_forward; }

Q_SIGNALS:
    void changed();
    // Emitted once a forward or reverse run reaches its end (never while repeating).
    void finished();

private:
    friend class MotionTicker;
    void start(double target);
    void tick();
    double progressAt(qint64 now) const;

    int m_durationMs;
    int m_reverseDurationMs = -1;
    Curve m_curve = Curve::Linear;
    Curve m_reverseCurve = Curve::Linear;
    double m_from = 0.0;
    double m_target = 0.0;
    double m_progress = 0.0;
    qint64 m_startedAt = 0;
    qint64 m_runMs = 0;
    bool m_running = false;
    bool m_forward = true;
    bool m_repeat = false;
    bool m_repeatReverse = true;
};
