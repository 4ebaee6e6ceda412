#pragma once

#include <QTimer>
#include <functional>

#include "platform/network/http_error.h"
#include "platform/network/http_failures.h"
#include "platform/network/http_request.h"

// The time limits of one HTTP exchange and the phase they follow: connecting, sending the
// body, waiting for the reply. The connect, send and receive limits run per phase; the
// transfer limit runs again on every sign of life; the total limit runs once, from the first
// connect. A limit that runs out reports the timeout
// error it stands for, once; after stop() nothing runs again.
class HttpPhaseClock {
public:
    using Expired = std::function<void(HttpError)>;

    HttpPhaseClock(QObject* context, HttpTimeouts timeouts, Expired onExpired);

    HttpPhase phase() const { return m_phase; }

    // (Again) connecting: a redirect's new connection starts over.
    void startConnecting();
    void connected();
    void startSending();
    // Part of the body went out: the send limit starts over.
    void stillSending();
    // The request is out or the reply is arriving: the receive limit starts over.
    void receiving();
    void activity();
    void stop();

private:
    void arm(QTimer& timer, HttpTimeouts::Duration limit);

    HttpTimeouts m_timeouts;
    HttpPhase m_phase = HttpPhase::Connecting;
    bool m_stopped = false;
    bool m_totalStarted = false;
    QTimer m_connect;
    QTimer m_send;
    QTimer m_receive;
    QTimer m_transfer;
    QTimer m_total;
};
