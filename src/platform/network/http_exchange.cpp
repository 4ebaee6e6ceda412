#include "platform/network/http_exchange.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace std::chrono;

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
bool isRedirect(int status) {
    return status >= 300 && status < 400;
}
}  // namespace

HttpExchange::HttpExchange(std::shared_ptr<QNetworkAccessManager> manager, HttpRequest request,
                           QString filePath, Callbacks callbacks, QObject* parent)
    : QObject(parent),
      m_manager(std::move(manager)),
      m_request(std::move(request)),
      m_filePath(std::move(filePath)),
      m_callbacks(std::move(callbacks)),
      m_clock(this, m_request.timeouts.value_or(HttpTimeouts{}),
              [this](const HttpError& error) { stop(Stop::Timeout, error.kind, error.message); }) {
    m_progressTimer.setSingleShot(true);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_stop == Stop::None && !m_finished) {
            report();
        }
    });
}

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
    for (const auto& [name, value] : m_request.headers.fields()) {
        const QByteArray key = name.toLower();
        if (seen.contains(key)) {
            request.setRawHeader(name, request.rawHeader(name) + ", " + value);
        } else {
            seen.append(key);
            request.setRawHeader(name, value);
        }
    }
    if (!m_request.json.isUndefined() && !m_request.headers.contains("Content-Type")) {
        request.setRawHeader("Content-Type", "application/json");
    }
    const bool toFile = !m_filePath.isEmpty();
    if (toFile && !m_request.headers.contains("Accept-Encoding")) {
        request.setRawHeader("Accept-Encoding", "identity");  // the file gets the bytes as served
    }
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        // A cleartext HTTP/2 reply can stall without finishing or failing.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }

    const QByteArray body = m_request.encodedBody();
    m_bodySize = body.size();
    const QByteArray method = m_request.method.toUpper();
    if (method == "GET" && body.isEmpty()) {
        m_reply = m_manager->get(request);
    } else if (method == "HEAD" && body.isEmpty()) {
        m_reply = m_manager->head(request);
    } else {
        m_reply = m_manager->sendCustomRequest(request, method, body);
    }
    if (toFile) {
        m_reply->setReadBufferSize(kReplyBufferSize);
        m_chunk.resize(kReadChunkSize);
    }

    connect(m_reply, &QNetworkReply::requestSent, this, [this] {
        m_clock.activity();
        connected();
    });
    connect(m_reply, &QNetworkReply::uploadProgress, this, &HttpExchange::onUpload);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        m_clock.activity();
        m_clock.receiving();
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpExchange::onReadyRead);
    connect(m_reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);

    m_clock.startConnecting();
    if (m_request.cancelToken) {
        m_request.cancelToken->onCancel(this, [this] { stop(Stop::Cancelled); });
    }
}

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

int HttpExchange::statusCode() const {
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

void HttpExchange::onReadyRead() {
    if (m_stop != Stop::None) {
        return;
    }
    if (!m_finished) {
        m_clock.activity();
        m_clock.receiving();
    }
    if (m_filePath.isEmpty()) {
        m_body += m_reply->readAll();
        return;
    }
    const int status = statusCode();
    if (isRedirect(status)) {
        m_reply->skip(m_reply->bytesAvailable());  // the body of a redirect being followed
        return;
    }
    if (status != 0 && !isSuccess(status)) {
        // A refused reply never reaches the file; keep (the start of) its body for the error.
        m_body += m_reply->read(kErrorBodyLimit - m_body.size());
        if (m_body.size() >= kErrorBodyLimit) {
            stop(Stop::ErrorBodyComplete);
        }
        return;
    }
    if (!m_file.isOpen() && !openFile()) {
        return;
    }
    for (;;) {
        const qint64 read = m_reply->read(m_chunk.data(), m_chunk.size());
        if (read <= 0) {
            break;
        }
        qint64 written = 0;
        while (written < read) {
            const qint64 n = m_file.write(m_chunk.constData() + written, read - written);
            if (n <= 0) {
                stop(Stop::Failed, HttpErrorKind::Unknown,
                     QStringLiteral("Could not write %1: %2").arg(m_filePath, m_file.errorString()));
                return;
            }
            written += n;
        }
        m_received += read;
    }
    if (m_total >= 0 && m_received >= m_total) {
        report();
        return;
    }
    // Received bytes are reported as they arrive, at most once per interval: a slow link
    // shows its progress, a fast one does not flood the receiver.
    if (!m_sinceReport.isValid() || m_sinceReport.elapsed() >= kProgressIntervalMs) {
        report();
    } else if (!m_progressTimer.isActive()) {
        m_progressTimer.start(int(kProgressIntervalMs - m_sinceReport.elapsed()));
    }
}

bool HttpExchange::openFile() {
    m_total = response().contentLength();
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    m_file.setFileName(m_filePath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        stop(Stop::Failed, HttpErrorKind::Unknown,
             QStringLiteral("Could not open %1: %2").arg(m_filePath, m_file.errorString()));
        return false;
    }
    return true;
}

void HttpExchange::report() {
    m_progressTimer.stop();
    if (m_received == m_reported) {
        return;
    }
    m_sinceReport.start();
    m_reported = m_received;
    if (m_callbacks.progress) {
        m_callbacks.progress(m_received, m_total);
    }
}

void HttpExchange::onFinished() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    onReadyRead();  // whatever is still buffered
    m_clock.stop();
    m_progressTimer.stop();
    HttpResult outcome = result();
    if (outcome && !m_filePath.isEmpty()) {
        if (!m_file.isOpen()) {
            openFile();  // an empty 2xx body still makes the file
        }
        report();
    }
    if (m_file.isOpen()) {
        m_file.close();
    }
    if (m_stop == Stop::Failed) {
        outcome = std::unexpected(HttpError(HttpErrorKind::Unknown, m_stopMessage));
    }
    m_reply->deleteLater();
    m_reply = nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, outcome = std::move(outcome)]() mutable {
            if (m_callbacks.done) {
                m_callbacks.done(std::move(outcome));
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

HttpResult HttpExchange::result() {
    switch (m_stop) {
        case Stop::Cancelled:
            return std::unexpected(HttpFailures::cancelled(m_request.cancelToken));
        case Stop::Timeout:
        case Stop::Failed:
            return std::unexpected(HttpError(m_stopKind, m_stopMessage));
        case Stop::None:
        case Stop::ErrorBodyComplete:
            break;
    }
    const int status = statusCode();
    if (status == 0) {
        return std::unexpected(networkError());
    }
    HttpResponse reply = response();
    if (isSuccess(status)) {
        if (m_reply->error() != QNetworkReply::NoError) {
            return std::unexpected(networkError());  // the body broke off
        }
        if (m_filePath.isEmpty()) {
            reply.body = std::move(m_body);
            reply.decodeBody();
        }
        return reply;
    }
    reply.body = std::move(m_body);
    return std::unexpected(HttpFailures::status(
        std::move(reply), m_reply->error() != QNetworkReply::NoError ? m_reply->errorString() : QString()));
}

HttpError HttpExchange::networkError() const {
    return HttpFailures::network(m_reply->error(), m_reply->errorString(), m_clock.phase(), m_sslErrors);
}
