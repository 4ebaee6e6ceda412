/*
 * Runs five single-shot timers for one HTTP exchange and tracks its phase. Each phase call
 * restarts the timers that phase needs. An expiring timer builds its error only when it fires,
 * from the phase current at that moment. stop sets a flag that both arm and the timeout handlers
 * check, so nothing fires after it.
 */
#include "platform/network/http_phase_clock.h"

HttpPhaseClock::HttpPhaseClock(QObject* context, HttpTimeouts timeouts, Expired onExpired)
    : m_timeouts(timeouts) {
    // Each handler is connected with context as receiver, so it runs in context's thread; error is
    // a callable so the transfer and total timers read m_phase at expiry, not at setup.
    const auto expire = [this, context, onExpired](QTimer& timer, auto error) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, context, [this, onExpired, error] {
            if (!m_stopped) {
                onExpired(error());
            }
        });
    };
    expire(m_connect, [this] {
        return HttpFailures::timeout(HttpErrorKind::ConnectionTimeout, m_timeouts.connect, false);
    });
    expire(m_send,
           [this] { return HttpFailures::timeout(HttpErrorKind::SendTimeout, m_timeouts.send, false); });
    expire(m_receive, [this] {
        return HttpFailures::timeout(HttpErrorKind::ReceiveTimeout, m_timeouts.receive, false);
    });
    expire(m_transfer, [this] {
        return HttpFailures::timeout(HttpFailures::timeoutKind(m_phase), m_timeouts.transfer, true);
    });
    expire(m_total,
           [this] { return HttpFailures::overall(HttpFailures::timeoutKind(m_phase), m_timeouts.total); });
}

void HttpPhaseClock::startConnecting() {
    m_phase = HttpPhase::Connecting;
    m_send.stop();
    m_receive.stop();
    arm(m_connect, m_timeouts.connect);
    if (!m_totalStarted) {
        m_totalStarted = true;  // never again for a redirect's new connection
        arm(m_total, m_timeouts.total);
    }
    activity();
}

void HttpPhaseClock::connected() {
    m_connect.stop();
}

void HttpPhaseClock::startSending() {
    m_phase = HttpPhase::Sending;
    arm(m_send, m_timeouts.send);
}

void HttpPhaseClock::stillSending() {
    arm(m_send, m_timeouts.send);
}

void HttpPhaseClock::receiving() {
    // Only the first call after another phase stops the connect and send limits; later calls just
    // restart the receive limit, once per sign of the reply.
    if (m_phase != HttpPhase::Receiving) {
        m_phase = HttpPhase::Receiving;
        m_connect.stop();
        m_send.stop();
    }
    arm(m_receive, m_timeouts.receive);
}

void HttpPhaseClock::activity() {
    arm(m_transfer, m_timeouts.transfer);
}

void HttpPhaseClock::stop() {
    m_stopped = true;
    for (QTimer* timer : {&m_connect, &m_send, &m_receive, &m_transfer, &m_total}) {
        timer->stop();
    }
}

void HttpPhaseClock::arm(QTimer& timer, HttpTimeouts::Duration limit) {
    // An unset limit leaves the timer as it is, so a phase with no limit has no timer of its own
    // running.
    if (limit && !m_stopped) {
        timer.start(*limit);
    }
}
