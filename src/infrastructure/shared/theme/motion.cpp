/*
 * Runs time-based animations on a shared clock that is either real elapsed time or a manual clock
 * moved only by advance. One process-wide state holds the clock, the duration scale and, in manual
 * mode, the queued delayed callbacks. A single ticker drives every running AnimationController
 * from a 16 ms timer in real mode, or from advance in manual mode. Controllers register with the
 * ticker when they start and leave it when they finish, stop or are destroyed.
 */
#include "infrastructure/shared/theme/motion.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <algorithm>
#include <cmath>

double applyCurve(Curve curve, double t) {
    // The ends exactly: the solved curves land a hair beside them, and a view closed at 0
    // must read as closed (not as open by 1e-13).
    if (t <= 0.0) {
        return 0.0;
    }
    if (t >= 1.0) {
        return 1.0;
    }
    // Cubic bezier curves (as used for ease, ease-in, ease-out, ease-in-out) solved for x.
    auto bezier = [t](double x1, double y1, double x2, double y2) {
        auto eval = [](double a, double b, double m) {
            // One coordinate of a cubic Bezier running from 0 to 1 with control coordinates a and
            // b.
            return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
        };
        double lo = 0.0;
        double hi = 1.0;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            if (eval(x1, x2, mid) < t) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        return eval(y1, y2, (lo + hi) / 2);
    };
    switch (curve) {
        case Curve::Linear:
            return t;
        case Curve::Ease:
            return bezier(0.25, 0.1, 0.25, 1.0);
        case Curve::EaseIn:
            return bezier(0.42, 0.0, 1.0, 1.0);
        case Curve::EaseOut:
            return bezier(0.0, 0.0, 0.58, 1.0);
        case Curve::EaseInOut:
            return bezier(0.42, 0.0, 0.58, 1.0);
        case Curve::EaseInCubic:
            return bezier(0.55, 0.055, 0.675, 0.19);
        case Curve::EaseOutCubic:
            return bezier(0.215, 0.61, 0.355, 1.0);
        case Curve::EaseInOutCubic:
            return bezier(0.645, 0.045, 0.355, 1.0);
    }
    // Reached only for a value outside the enum's cases.
    return t;
}

namespace {
struct PendingDelay {
    qint64 dueAt;
    // A posting counter that orders delays with the same due time, so the first posted runs first.
    quint64 order;
    // A guarded pointer: a delay whose context was destroyed is dropped instead of run.
    QPointer<QObject> context;
    std::function<void()> callback;
};

struct MotionState {
    double scale = 1.0;
    bool manual = false;
    qint64 manualNow = 0;
    // Added to real elapsed time so that, when manual mode ends, the clock carries on from the
    // manual time.
    qint64 realOffset = 0;
    QElapsedTimer real;
    QList<PendingDelay> delays;
    quint64 nextOrder = 0;

    MotionState() { real.start(); }
};

MotionState& state() {
    static MotionState s;
    return s;
}
}  // namespace

// Drives every running controller at about 60 frames a second (or on advance()).
class MotionTicker : public QObject {
public:
    static MotionTicker& instance() {
        // Allocated once and never deleted.
        static auto* ticker = new MotionTicker();
        return *ticker;
    }

    void add(AnimationController* controller) {
        if (!m_running.contains(controller)) {
            m_running.append(controller);
        }
        if (!state().manual && !m_timer.isActive()) {
            m_timer.start();
        }
    }
    void remove(AnimationController* controller) {
        m_running.removeAll(controller);
        if (m_running.isEmpty()) {
            m_timer.stop();
        }
    }
    void tickAll() {
        // Copied into guarded pointers because tick may stop or delete controllers; each one is
        // ticked only if it is still alive and still registered.
        const QList<QPointer<AnimationController>> current(m_running.cbegin(), m_running.cend());
        for (const auto& controller : current) {
            if (controller && m_running.contains(controller.data())) {
                controller->tick();
            }
        }
    }
    void clockModeChanged() {
        if (state().manual) {
            m_timer.stop();
        } else if (!m_running.isEmpty()) {
            m_timer.start();
        }
    }

private:
    MotionTicker() {
        m_timer.setInterval(16);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tickAll(); });
    }

    QTimer m_timer;
    QList<AnimationController*> m_running;
};

double Motion::durationScale() {
    return state().scale;
}

void Motion::setDurationScale(double scale) {
    state().scale = std::max(0.0, scale);
}

qint64 Motion::now() {
    auto& s = state();
    return s.manual ? s.manualNow : s.real.elapsed() + s.realOffset;
}

void Motion::setManualClock(bool manual) {
    auto& s = state();
    if (s.manual == manual) {
        return;
    }
    if (manual) {
        // Freezes the manual clock at the current time.
        s.manualNow = now();
    } else {
        // With manualNow at 5000 and real elapsed time at 3000, the offset is 2000, and a queued
        // delay due at 5200 is reposted as a 200 ms real timer.
        s.realOffset = s.manualNow - s.real.elapsed();
        // Delays still waiting go to real timers.
        const auto pending = std::exchange(s.delays, {});
        // Cleared before reposting, so after takes the real-timer path instead of queueing the
        // delays again.
        s.manual = false;
        for (const auto& delay : pending) {
            if (delay.context) {
                after(delay.context, int(std::max<qint64>(0, delay.dueAt - s.manualNow)), delay.callback);
            }
        }
    }
    s.manual = manual;
    MotionTicker::instance().clockModeChanged();
}

bool Motion::isManualClock() {
    return state().manual;
}

void Motion::advance(qint64 ms) {
    auto& s = state();
    if (!s.manual) {
        return;
    }
    // Negative steps count as 0.
    const qint64 target = s.manualNow + std::max<qint64>(0, ms);
    for (;;) {
        // Earliest due time first, with ties broken by posting order. The search starts again each
        // round because a callback may queue new delays that fall within the target.
        auto next = std::min_element(s.delays.begin(), s.delays.end(), [](const auto& a, const auto& b) {
            return a.dueAt != b.dueAt ? a.dueAt < b.dueAt : a.order < b.order;
        });
        if (next == s.delays.end() || next->dueAt > target) {
            break;
        }
        PendingDelay delay = std::move(*next);
        s.delays.erase(next);
        // The clock moves to each delay's due time and the controllers tick there before its
        // callback runs: advance(100) from 0 with a delay at 30 runs that delay with now() at 30.
        s.manualNow = std::max(s.manualNow, delay.dueAt);
        MotionTicker::instance().tickAll();
        if (delay.context) {
            delay.callback();
        }
    }
    s.manualNow = target;
    MotionTicker::instance().tickAll();
}

void Motion::after(QObject* context, int ms, std::function<void()> callback) {
    auto& s = state();
    if (s.manual) {
        s.delays.append(
            PendingDelay{s.manualNow + std::max(0, ms), s.nextOrder++, context, std::move(callback)});
        return;
    }
    QTimer::singleShot(std::max(0, ms), context, std::move(callback));
}

AnimationController::AnimationController(int durationMs, QObject* parent)
    : QObject(parent), m_durationMs(durationMs) {}

AnimationController::~AnimationController() {
    MotionTicker::instance().remove(this);
}

void AnimationController::forward() {
    m_repeat = false;
    m_forward = true;
    start(1.0);
}

void AnimationController::reverse() {
    m_repeat = false;
    m_forward = false;
    start(0.0);
}

void AnimationController::repeat(bool reverse) {
    m_repeat = true;
    m_repeatReverse = reverse;
    m_forward = true;
    start(1.0);
}

void AnimationController::stop() {
    m_progress = progress();
    m_running = false;
    m_repeat = false;
    MotionTicker::instance().remove(this);
}

void AnimationController::setProgress(double progress) {
    stop();
    m_progress = std::clamp(progress, 0.0, 1.0);
    Q_EMIT changed();
}

double AnimationController::progress() const {
    return m_running ? progressAt(Motion::now()) : m_progress;
}

double AnimationController::value() const {
    // Reverse runs use the reverse curve.
    return applyCurve(m_forward ? m_curve : m_reverseCurve, progress());
}

void AnimationController::start(double target) {
    m_progress = progress();
    m_from = m_progress;
    m_target = target;
    // A negative reverse duration means the forward duration is used in both directions.
    const int base = (!m_forward && m_reverseDurationMs >= 0) ? m_reverseDurationMs : m_durationMs;
    // The duration scales with the distance left: 300 ms from 0.25 to 1.0 at scale 1 gives 225 ms,
    // and scale 0 makes every run instant.
    m_runMs = qint64(std::llround(base * std::abs(target - m_from) * Motion::durationScale()));
    if (m_runMs <= 0) {
        // A zero-length repeat would spin: it rests where it starts instead.
        m_progress = m_repeat ? m_from : target;
        m_running = false;
        MotionTicker::instance().remove(this);
        Q_EMIT changed();
        if (m_repeat) {
            m_repeat = false;
            return;
        }
        // finished fires only for a run that does not repeat.
        Q_EMIT finished();
        return;
    }
    m_startedAt = Motion::now();
    m_running = true;
    MotionTicker::instance().add(this);
}

double AnimationController::progressAt(qint64 now) const {
    const double f = std::clamp(double(now - m_startedAt) / double(m_runMs), 0.0, 1.0);
    return m_from + (m_target - m_from) * f;
}

void AnimationController::tick() {
    if (!m_running) {
        return;
    }
    const qint64 now = Motion::now();
    if (now - m_startedAt < m_runMs) {
        Q_EMIT changed();
        return;
    }
    // Progress is set exactly to the target, so it lands on the end value instead of a value
    // computed from elapsed time.
    m_progress = m_target;
    m_running = false;
    MotionTicker::instance().remove(this);
    if (m_repeat) {
        // A reversing repeat flips direction on each lap; otherwise progress jumps back to 0 and
        // runs forward again.
        if (m_repeatReverse) {
            m_forward = !m_forward;
            start(m_forward ? 1.0 : 0.0);
        } else {
            m_progress = 0.0;
            start(1.0);
        }
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    Q_EMIT finished();
}
