/*
 * Runs one HTTP request through a shared QNetworkAccessManager and keeps the whole reply body in
 * memory. The reply's signals drive an HttpPhaseClock from connecting, through sending, to
 * receiving. Every early end goes through stop, which records the reason once and aborts the
 * reply: a cancel token, a clock timeout, an oversized body, a cross-origin redirect or enough
 * head bytes. The reply's finished signal then reaches onFinished, which builds one HttpResult
 * from that reason or the reply's state and passes it to the done callback in a queued call; the
 * exchange then deletes itself. HttpCompletion lets a coroutine await such a result.
 */
#include "platform/network/http_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

using namespace std::chrono;

// The result is stored before resuming because the resumed coroutine's await_resume reads
// m_result. Exchanging the handle out clears it, so a second complete resumes nothing. If no
// coroutine is suspended yet, await_ready later finds the stored value and the coroutine does not
// suspend.
void HttpCompletion::complete(HttpResult result) {
    m_result = std::move(result);
    if (auto waiter = std::exchange(m_waiter, {})) {
        waiter.resume();
    }
}

namespace {
bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) {
        return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}
}  // namespace

// Default timeouts apply when the request carries none. A clock timeout goes through stop, so the
// kind and message it gives outlive the cancellation that the abort reports.
HttpExchange::HttpExchange(std::shared_ptr<QNetworkAccessManager> manager, HttpRequest request,
                           std::function<void(HttpResult)> done, QObject* parent)
    : QObject(parent),
      m_manager(std::move(manager)),
      m_request(std::move(request)),
      m_done(std::move(done)),
      m_clock(this, m_request.timeouts.value_or(HttpTimeouts{}),
              [this](const HttpError& error) { stop(Stop::Timeout, error.kind, error.message); }) {}

// A reply is still held here only if the exchange is destroyed before onFinished ran.
// Disconnecting first keeps the abort's signals from reaching this object.
HttpExchange::~HttpExchange() {
    if (m_reply) {
        m_reply->disconnect(this);
        if (!m_reply->isFinished()) {
            m_reply->abort();
        }
        m_reply->deleteLater();
    }
}

void HttpExchange::start() {
    const QUrl url = m_request.uri();
    QNetworkRequest request(url);
    QList<QByteArray> seen;
    // Repeated field names, compared case-insensitively, are joined into one raw header with ", "
    // because setRawHeader replaces an earlier value. For example, X-Tag: a followed by X-Tag: b
    // is sent as X-Tag: a, b.
    for (const auto& [name, value] : m_request.headers.fields()) {
        const QByteArray key = name.toLower();
        if (seen.contains(key)) {
            request.setRawHeader(name, request.rawHeader(name) + ", " + value);
        } else {
            seen.append(key);
            request.setRawHeader(name, value);
        }
    }
    // A JSON body gets a JSON Content-Type only when the caller set none.
    if (!m_request.json.isUndefined() && !m_request.headers.contains("Content-Type")) {
        request.setRawHeader("Content-Type", "application/json");
    }
    // Under the user-verified policy each redirect waits until onRedirected emits redirectAllowed.
    // Otherwise the manager's own redirect policy applies.
    if (m_request.sameOriginRedirectsOnly) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        // A cleartext HTTP/2 reply can stall without finishing or failing.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }

    const QByteArray body = m_request.encodedBody();
    // Kept so that, once sending begins, the code can tell whether there is a body and when all of
    // it has gone.
    m_bodySize = body.size();
    const QByteArray method = m_request.method.toUpper();
    // GET and HEAD without a body use the dedicated calls. Every other method, and a GET or HEAD
    // that carries a body, goes through sendCustomRequest with the upper-cased verb.
    if (method == "GET" && body.isEmpty()) {
        m_reply = m_manager->get(request);
    } else if (method == "HEAD" && body.isEmpty()) {
        m_reply = m_manager->head(request);
    } else {
        m_reply = m_manager->sendCustomRequest(request, method, body);
    }

    // A head of 0 bytes still gets a 1-byte buffer, because a read buffer size of 0 means
    // unlimited in QNetworkReply.
    if (m_request.bodyHeadBytes) {
        // The network thread reads no further ahead than the head wanted.
        m_reply->setReadBufferSize(std::max<qint64>(*m_request.bodyHeadBytes, 1));
    }
    // requestSent ends the connecting phase unless an upload signal has already done so; connected
    // ignores the later of the two.
    connect(m_reply, &QNetworkReply::requestSent, this, [this] {
        m_clock.activity();
        connected();
    });
    connect(m_reply, &QNetworkReply::uploadProgress, this, &HttpExchange::onUpload);
    // Headers have arrived, so the clock moves to receiving. An announced Content-Length is
    // checked against the limit before any body is read.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!m_reply) {
            return;  // finished already (an abort finishes at once; the reply's queued news may follow)
        }
        m_clock.activity();
        m_clock.receiving();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            checkBodySize(length.toLongLong());
        }
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpExchange::onReadyRead);
    connect(m_reply, &QNetworkReply::redirected, this, &HttpExchange::onRedirected);
    // Kept so that a failed handshake can report the certificate problems in networkError.
    connect(m_reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);

    m_clock.startConnecting();
    // Cancelling ends the exchange the same way as the other early stops, through stop.
    if (m_request.cancelToken) {
        m_request.cancelToken->onCancel(this, [this] { stop(Stop::Cancelled); });
    }
}

// Reached from requestSent and from the first upload progress. The phase check makes whichever
// call comes second do nothing. Without a body the clock goes straight to receiving.
void HttpExchange::connected() {
    if (m_clock.phase() != Phase::Connecting) {
        return;
    }
    m_clock.connected();
    if (m_bodySize > 0) {
        m_clock.startSending();
    } else {
        m_clock.receiving();
    }
}

// A relative target is resolved against the reply's current URL, but the origin is compared with
// the request's own URL. A chain of redirects therefore cannot drift to another origin one step at
// a time. Without redirectAllowed the redirect stays pending until stop aborts the reply.
void HttpExchange::onRedirected(const QUrl& target) {
    if (!m_request.sameOriginRedirectsOnly || m_stop != Stop::None) {
        return;  // the manager's own policy decides
    }
    const QUrl next = m_reply->url().resolved(target);
    if (sameOrigin(next, m_request.uri())) {
        Q_EMIT m_reply->redirectAllowed();
        return;
    }
    // The host is named, never the whole target: it may carry user-info.
    stop(Stop::Refused, HttpErrorKind::Unknown,
         QStringLiteral("The reply redirects to another origin (%1); the request is not sent there.")
             .arg(next.host()));
}

// A report of zero bytes sent shows no progress and is ignored. With a 1000-byte body, 400 sent
// keeps the clock in sending and calls stillSending; 1000 sent moves it to receiving.
void HttpExchange::onUpload(qint64 sent, qint64 total) {
    if (sent <= 0) {
        return;
    }
    m_clock.activity();
    connected();
    if (m_clock.phase() == Phase::Sending) {
        if (sent >= m_bodySize) {
            m_clock.receiving();
        } else {
            m_clock.stillSending();
        }
    }
}

// Only the first reason counts, so a later timeout or cancel cannot replace it. The abort makes
// the reply finish, which leads to onFinished.
void HttpExchange::stop(Stop reason, HttpErrorKind kind, QString message) {
    if (m_stop != Stop::None) {
        return;
    }
    m_stop = reason;
    m_stopKind = kind;
    m_stopMessage = std::move(message);
    if (m_reply && !m_finished) {
        m_reply->abort();  // reports OperationCanceledError whatever the reason: ours is kept above
    }
}

// Returns 0 when no status line was received; result treats that as a network failure.
int HttpExchange::statusCode() const {
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// onFinished also calls this to drain what is still buffered, after m_finished is set, so the
// clock is left alone then. Data that arrives after a stop is not collected.
void HttpExchange::onReadyRead() {
    if (m_stop != Stop::None || !m_reply) {
        return;
    }
    if (!m_finished) {
        m_clock.activity();
        m_clock.receiving();
    }
    m_body += m_reply->readAll();
    // With bodyHeadBytes of 100 and 150 bytes gathered, the body is cut to 100 and the reply is
    // stopped as HeadRead. result still treats HeadRead as a success.
    if (m_request.bodyHeadBytes && m_body.size() >= *m_request.bodyHeadBytes) {
        // The head is in: the rest is not read, however large it is.
        m_body.truncate(*m_request.bodyHeadBytes);
        if (!m_finished) {
            stop(Stop::HeadRead);
        }
        return;
    }
    checkBodySize(m_body.size());
}

// Checks both an announced length from metaDataChanged and the size gathered so far. With
// maxBodyBytes of 1000, a Content-Length of 1001 stops the reply as TooLarge before its body is
// read.
void HttpExchange::checkBodySize(qint64 size) {
    if (m_request.bodyHeadBytes) {
        return;  // only the head is read, whatever the size announced
    }
    if (m_request.maxBodyBytes && size > *m_request.maxBodyBytes && m_stop == Stop::None) {
        stop(Stop::TooLarge, HttpErrorKind::BadResponse,
             QStringLiteral("The reply is larger than %1 bytes.").arg(*m_request.maxBodyBytes));
    }
}

// The guard keeps a second finished signal from building a second result. The result is built
// before the reply is released because result and networkError read its status, headers and error.
// The queued call means done never runs inside a reply signal.
void HttpExchange::onFinished() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    onReadyRead();  // whatever is still buffered
    m_clock.stop();
    HttpResult outcome = result();
    // An abort finishes the reply at once, while news it had queued (its headers, more data)
    // is still to be delivered: none of it may reach this exchange once the reply is let go.
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, outcome = std::move(outcome)]() mutable {
            if (m_done) {
                m_done(std::move(outcome));
            }
            deleteLater();
        },
        Qt::QueuedConnection);
}

HttpResponse HttpExchange::response() const {
    HttpResponse response;
    response.statusCode = statusCode();
    response.statusMessage =
        QString::fromUtf8(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    for (const auto& [name, value] : m_reply->rawHeaderPairs()) {
        response.headers.add(name, value);
    }
    response.url = m_reply->url();
    return response;
}

// A recorded stop reason wins over the reply's own error, which after an abort is always a
// cancellation. A 2xx reply whose body broke off is a network error. Any other status becomes a
// status error that carries the reply, with the network text as its cause if the body broke off.
HttpResult HttpExchange::result() {
    switch (m_stop) {
        case Stop::Cancelled:
            return std::unexpected(HttpFailures::cancelled(m_request.cancelToken));
        case Stop::Timeout:
        case Stop::TooLarge:
        case Stop::Refused:
            return std::unexpected(HttpError(m_stopKind, m_stopMessage));
        case Stop::None:
        case Stop::HeadRead:
            break;
    }
    const int status = statusCode();
    // A missing status means nothing usable came back. The reply's error is reported with the
    // phase the clock had reached.
    if (status == 0) {
        return std::unexpected(networkError());
    }
    HttpResponse reply = response();
    // A reply aborted once its head was in reports the abort: its head is whole all the same.
    const bool broken = m_stop != Stop::HeadRead && m_reply->error() != QNetworkReply::NoError;
    if (isSuccess(status)) {
        if (broken) {
            return std::unexpected(networkError());  // the body broke off
        }
        reply.body = std::move(m_body);
        reply.decodeBody();
        return reply;
    }
    reply.body = std::move(m_body);
    return std::unexpected(
        HttpFailures::status(std::move(reply), broken ? m_reply->errorString() : QString()));
}

// Reads the reply, so it must run before onFinished releases it.
HttpError HttpExchange::networkError() const {
    return HttpFailures::network(m_reply->error(), m_reply->errorString(), m_clock.phase(), m_sslErrors);
}
