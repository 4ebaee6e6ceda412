/*
 * Downloads one reply straight into a file over its own TCP or TLS socket, writing HTTP/1.1 by
 * hand instead of using QNetworkAccessManager. start resolves the request, connectTo opens a
 * socket, and connected writes the request head and body. Incoming bytes go through an
 * HttpReplyParser, and takeBody routes its body chunks to the file, to a capped error buffer, or
 * nowhere. At the end of the head, onHead either follows a redirect on a new socket and parser,
 * refuses the body, opens the file, or collects an error body. Every outcome ends in finish, which
 * releases everything and passes the result to done in a queued call before deleting the object.
 */
#include "platform/network/http_file_transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace {
bool isSuccess(int status) {
    return status >= 200 && status < 300;
}
// These statuses are followed when a Location is present. Others, such as 300 or 304, end as
// status errors.
bool isFollowedRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}
bool isHttps(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Whether a Content-Range ("bytes 0-999/1000") names every byte of the file: some servers
// answer a plain GET so, with all of it.
bool spansWholeFile(const QByteArray& contentRange) {
    const QByteArray range = contentRange.trimmed();
    if (!range.startsWith("bytes ")) {
        return false;
    }
    const qsizetype dash = range.indexOf('-');
    const qsizetype slash = range.indexOf('/');
    // A slash before the dash, or either one missing, rules out this form.
    if (dash < 0 || slash < dash) {
        return false;
    }
    bool firstOk = false;
    bool lastOk = false;
    bool totalOk = false;
    // Offset 6 skips "bytes ". For "bytes 0-999/1000" the parts parse as 0, 999 and 1000, which
    // passes. "bytes 0-499/1000" fails, and so does a total of "*", which does not parse.
    const qint64 first = range.mid(6, dash - 6).trimmed().toLongLong(&firstOk);
    const qint64 last = range.mid(dash + 1, slash - dash - 1).trimmed().toLongLong(&lastOk);
    const qint64 total = range.mid(slash + 1).trimmed().toLongLong(&totalOk);
    return firstOk && lastOk && totalOk && first == 0 && total > 0 && last == total - 1;
}

// Built from the system locale with '_' turned into '-': de_DE gives "de-DE,en,*", en_GB gives
// "en-GB,*", and the C locale gives "en,*".
QByteArray acceptLanguage() {
    const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (locale == QLatin1String("C")) {
        return "en,*";
    }
    return (locale.startsWith(QLatin1String("en-")) ? locale + QStringLiteral(",*")
                                                    : locale + QStringLiteral(",en,*"))
        .toLatin1();
}
}  // namespace

// Timeouts fail the transfer directly. The progress timer fires once, only to send a report that
// the interval held back.
HttpFileTransfer::HttpFileTransfer(HttpRequest request, QString filePath, Callbacks callbacks,
                                   QObject* parent)
    : QObject(parent),
      m_request(std::move(request)),
      m_filePath(std::move(filePath)),
      m_callbacks(std::move(callbacks)),
      m_clock(this, m_request.timeouts.value_or(HttpTimeouts{}),
              [this](const HttpError& error) { fail(error); }) {
    m_progressTimer.setSingleShot(true);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (!m_finished) {
            report();
        }
    });
}

HttpFileTransfer::~HttpFileTransfer() {
    dropSocket();
}

// Method and body are copied out because a redirect may change them. The m_finished check skips
// connecting when the transfer has already ended.
void HttpFileTransfer::start() {
    m_url = m_request.uri();
    m_method = m_request.method.toUpper();
    m_body = m_request.encodedBody();
    m_readBlock.resize(kReadBlockSize);
    if (m_request.cancelToken) {
        m_request.cancelToken->onCancel(this,
                                        [this] { fail(HttpFailures::cancelled(m_request.cancelToken)); });
    }
    if (!m_finished) {
        connectTo(m_url);
    }
}

// Each connection, whether the first or a redirect's, gets a new parser and discards body bytes
// until a head picks a target. It also forgets earlier certificate errors. The parser is told
// about HEAD because a HEAD reply has no body, whatever its headers say.
void HttpFileTransfer::connectTo(const QUrl& url) {
    dropSocket();
    m_parser = std::make_unique<HttpReplyParser>(m_method == "HEAD");
    m_target = Target::Discard;
    m_sslErrors.clear();
    const QString host = url.host(QUrl::FullyEncoded);
    QTcpSocket* socket = nullptr;
    if (isHttps(url)) {
        auto* ssl = new QSslSocket(this);
        // The default configuration: the system's trusted certificates, peers verified.
        QSslConfiguration configuration = ssl->sslConfiguration();
        // Only HTTP/1.1 is offered, since the reply is parsed as HTTP/1.1.
        configuration.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
        ssl->setSslConfiguration(configuration);
        connect(ssl, &QSslSocket::sslErrors, this,
                [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
        // Over TLS the request is written only once encryption is set up, not at the TCP connect.
        connect(ssl, &QSslSocket::encrypted, this, &HttpFileTransfer::connected);
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &HttpFileTransfer::connected);
    }
    m_socket = socket;
    socket->setReadBufferSize(kSocketBufferSize);
    // Read once the socket is done with what it has at hand: a TLS socket signals every
    // 4 KiB it decrypts, and reading each at once would write the file in 4 KiB pieces.
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        if (m_readQueued) {
            return;
        }
        // One queued read at a time: a readyRead that comes before it runs is covered by that
        // read.
        m_readQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_readQueued = false;
                onReadyRead();
            },
            Qt::QueuedConnection);
    });
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpFileTransfer::onBytesWritten);
    connect(socket, &QTcpSocket::disconnected, this, &HttpFileTransfer::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &HttpFileTransfer::onSocketError);
    m_clock.startConnecting();
    // A URL without a port uses the scheme's default.
    const quint16 port = quint16(url.port(isHttps(url) ? 443 : 80));
    if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
        ssl->connectToHostEncrypted(host, port);
    } else {
        socket->connectToHost(host, port);
    }
}

// The phase check keeps a second signal from writing the request twice.
void HttpFileTransfer::connected() {
    if (m_finished || m_clock.phase() != Phase::Connecting) {
        return;
    }
    m_clock.connected();
    m_clock.activity();

    // Only path and query form the request target, and an empty path becomes "/".
    QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/')) {
        target.prepend('/');
    }
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    const int defaultPort = isHttps(m_url) ? 443 : 80;
    if (m_url.port() != -1 && m_url.port() != defaultPort) {
        host += ':' + QByteArray::number(m_url.port());
    }
    HttpHeaders headers;
    // Repeated caller fields are merged into one, as HttpExchange does.
    for (const auto& [name, value] : m_request.headers.fields()) {
        if (headers.contains(name)) {
            headers.set(name, headers.value(name) + ", " + value);
        } else {
            headers.add(name, value);
        }
    }
    // The request body goes only where the method keeps it after a redirect.
    if (!m_body.isEmpty() && !m_request.json.isUndefined() && !headers.contains("Content-Type")) {
        headers.add("Content-Type", "application/json");
    }
    // POST and PUT announce Content-Length: 0 even without a body. Other methods without a body
    // send no length, even one the caller set.
    if (!m_body.isEmpty() || m_method == "POST" || m_method == "PUT") {
        headers.set("Content-Length", QByteArray::number(m_body.size()));
    } else {
        headers.remove("Content-Length");
    }
    // Caller values win over each of these defaults. refusedBody relies on identity being asked
    // for whenever the caller set no Accept-Encoding.
    if (!headers.contains("Accept-Encoding")) {
        headers.add("Accept-Encoding", "identity");  // the file gets the bytes as served
    }
    if (!headers.contains("Accept-Language")) {
        headers.add("Accept-Language", acceptLanguage());
    }
    if (!headers.contains("User-Agent")) {
        headers.add("User-Agent", "Mozilla/5.0");
    }
    if (!headers.contains("Connection")) {
        headers.add("Connection", "Keep-Alive");
    }
    QByteArray head = m_method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers.fields()) {
        // Host always comes from the URL, so any Host field the caller set is dropped.
        if (name.compare("Host", Qt::CaseInsensitive) != 0) {
            head += name + ": " + value + "\r\n";
        }
    }
    head += "\r\n";
    // Counts head and body together so onBytesWritten can tell when the last byte has gone out.
    m_toSend = head.size() + m_body.size();
    m_socket->write(head);
    // Without a body only the head is written, and the clock goes straight to receiving.
    if (!m_body.isEmpty()) {
        m_socket->write(m_body);
        m_clock.startSending();
    } else {
        m_clock.receiving();
    }
}

// Written bytes count as activity in any phase but reduce m_toSend only while sending. For
// example, a 200-byte head and an 800-byte body give 1000; writes of 600 and then 400 move the
// clock to receiving.
void HttpFileTransfer::onBytesWritten(qint64 bytes) {
    if (m_finished) {
        return;
    }
    m_clock.activity();
    if (m_clock.phase() != Phase::Sending) {
        return;
    }
    m_toSend -= bytes;
    if (m_toSend <= 0) {
        m_clock.receiving();
    } else {
        m_clock.stillSending();
    }
}

// Reads blocks until the socket is empty. After each feed it checks whether the sink or onHead
// ended the transfer or replaced the socket with a redirect's, because either can happen mid-loop.
// Bytes read before the connected phase has passed are left in the socket.
void HttpFileTransfer::onReadyRead() {
    QTcpSocket* socket = m_socket;
    if (m_finished || !socket || m_clock.phase() == Phase::Connecting) {
        return;
    }
    m_clock.activity();
    m_clock.receiving();
    HttpReplyParser* parser = m_parser.get();
    const auto sink = [this](const char* data, qint64 size) { return takeBody(data, size); };
    for (;;) {
        const qint64 read = socket->read(m_readBlock.data(), m_readBlock.size());
        if (read <= 0) {
            break;
        }
        qint64 offset = 0;
        while (offset < read) {
            // Noting whether the head was complete before this feed makes onHead run once, on the
            // feed that completes the head.
            const bool hadHead = parser->headComplete();
            offset += parser->feed(m_readBlock.constData() + offset, read - offset, sink);
            if (m_finished || m_socket != socket) {
                return;  // failed, or gone on to a redirect's target
            }
            if (parser->hasFailed()) {
                failNetwork(QNetworkReply::ProtocolFailure, parser->failure());
                return;
            }
            if (!hadHead && parser->headComplete() && !onHead()) {
                return;
            }
            // The reply ends when the parser says so, or when the error buffer is full; the rest
            // of a refused reply is never read.
            if (parser->isComplete() ||
                (m_target == Target::ErrorBody && m_errorBody.size() >= kErrorBodyLimit)) {
                replyComplete();
                return;
            }
        }
    }
    if (m_target != Target::File || m_finished) {
        return;
    }
    // Received bytes are reported as they arrive, at most once per interval: a slow link
    // shows its progress, a fast one does not flood the receiver.
    if (!m_sinceReport.isValid() || m_sinceReport.elapsed() >= kProgressIntervalMs) {
        report();
    } else if (!m_progressTimer.isActive()) {
        // The timer waits out what is left of the interval since the last report, so a held-back
        // count is still reported if no more data comes.
        m_progressTimer.start(int(kProgressIntervalMs - m_sinceReport.elapsed()));
    }
}

// Returns false when the transfer has moved on, either to a redirect or to a failure, which tells
// onReadyRead to stop feeding this parser. A Location is resolved against the current URL, so
// relative targets work.
bool HttpFileTransfer::onHead() {
    const int status = m_parser->statusCode();
    const QByteArray location = m_parser->header("Location");
    if (isFollowedRedirect(status) && !location.isEmpty()) {
        follow(m_url.resolved(QUrl::fromEncoded(location.trimmed())), status);
        return false;
    }
    if (isSuccess(status)) {
        if (const std::optional<HttpError> refused = refusedBody(); refused) {
            fail(*refused);
            return false;
        }
        m_target = Target::File;
        // openFile fails the transfer itself when the file cannot be opened.
        return openFile();
    }
    // A refused reply never reaches the file; the start of its body goes with the error.
    m_target = Target::ErrorBody;
    return true;
}

std::optional<HttpError> HttpFileTransfer::refusedBody() const {
    // The file is the body as the server meant it: a part that nobody asked for, or bytes in a
    // coding the request refused, would be saved as if they were the whole file.
    if (m_parser->statusCode() == 206 && !m_request.headers.contains("Range") &&
        !spansWholeFile(m_parser->header("Content-Range"))) {
        return HttpFailures::status(response(),
                                    QStringLiteral("a part of the file to a request for all of it"));
    }
    const QByteArray coding = HttpResponse::compressionOf(m_parser->header("Content-Encoding"));
    // A compression coding is refused unless the caller chose Accept-Encoding, because otherwise
    // identity was asked for.
    if (!coding.isEmpty() && !m_request.headers.contains("Accept-Encoding")) {
        HttpError error(HttpErrorKind::BadResponse,
                        QStringLiteral("The server sent the file encoded (%1) instead of as it is.")
                            .arg(QString::fromLatin1(coding)));
        error.response = response();
        return error;
    }
    return std::nullopt;
}

// The return value says whether more body is wanted. It is false after a failed write and once the
// error buffer is full.
bool HttpFileTransfer::takeBody(const char* data, qint64 size) {
    switch (m_target) {
        case Target::File: {
            qint64 written = 0;
            while (written < size) {
                // Loops because a write may take fewer bytes than it was given.
                const qint64 n = m_file.write(data + written, size - written);
                if (n <= 0) {
                    fail(HttpError(
                        HttpErrorKind::Unknown,
                        QStringLiteral("Could not write %1: %2").arg(m_filePath, m_file.errorString())));
                    return false;
                }
                written += n;
            }
            m_received += size;
            return true;
        }
        case Target::ErrorBody:
            // Takes at most what fits under kErrorBodyLimit: with 10 bytes free, a 30-byte chunk
            // adds 10 and returns false.
            m_errorBody.append(data, std::min(size, kErrorBodyLimit - m_errorBody.size()));
            return m_errorBody.size() < kErrorBodyLimit;
        // Discard is the state until onHead picks a target.
        case Target::Discard:
            return true;
    }
    return true;
}

// A file reply reports the final count before the file is closed. Any other reply becomes a status
// error carrying the first bytes of its error body.
void HttpFileTransfer::replyComplete() {
    if (m_target == Target::File) {
        report();
        m_file.close();
        finish(response());
        return;
    }
    HttpResponse reply = response();
    reply.body = std::move(m_errorBody);
    fail(HttpFailures::status(std::move(reply)));
}

void HttpFileTransfer::follow(const QUrl& target, int status) {
    // Redirects are counted over the whole transfer. Failures use QNetworkReply codes, so
    // HttpFailures words them as it does for the in-memory path.
    if (++m_redirects > kMaxRedirects) {
        failNetwork(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects"));
        return;
    }
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        failNetwork(QNetworkReply::ProtocolUnknownError, QStringLiteral("Unknown protocol specified"));
        return;
    }
    // An https transfer never follows a redirect to plain http.
    if (isHttps(m_url) && !isHttps(target)) {
        failNetwork(QNetworkReply::InsecureRedirectError, QStringLiteral("Insecure redirect"));
        return;
    }
    // 303 asks for a GET; browsers do the same for a POST answered with 301 or 302.
    if ((status == 303 && m_method != "HEAD") || ((status == 301 || status == 302) && m_method == "POST")) {
        m_method = "GET";
        m_body.clear();
    }
    m_url = target;
    connectTo(m_url);
}

// The total for progress reports comes from the head's Content-Length. Missing directories are
// created and an existing file is truncated. Unbuffered sends each write straight to the file.
bool HttpFileTransfer::openFile() {
    m_total = response().contentLength();
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    m_file.setFileName(m_filePath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fail(HttpError(HttpErrorKind::Unknown,
                       QStringLiteral("Could not open %1: %2").arg(m_filePath, m_file.errorString())));
        return false;
    }
    return true;
}

// With nothing new it only clears a pending timer; otherwise the interval restarts from this
// report.
void HttpFileTransfer::report() {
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

HttpResponse HttpFileTransfer::response() const {
    HttpResponse response;
    response.statusCode = m_parser->statusCode();
    response.statusMessage = QString::fromUtf8(m_parser->reasonPhrase());
    // Repeated fields are merged into one, as the in-memory client reports them.
    for (const auto& [name, value] : m_parser->headers()) {
        if (response.headers.contains(name)) {
            // Set-Cookie values are joined with a newline because cookie values may themselves
            // contain commas.
            const QByteArray separator = name.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ";
            response.headers.set(name, response.headers.value(name) + separator + value);
        } else {
            response.headers.add(name, value);
        }
    }
    response.url = m_url;
    return response;
}

// Drains what the socket still holds first, since that data may finish the reply or redirect it.
// The parser is then told the connection closed, which can complete a reply whose body runs until
// close. An error reply cut off after its head keeps its status; anything else becomes a
// closed-connection error.
void HttpFileTransfer::onDisconnected() {
    if (m_finished || !m_socket) {
        return;
    }
    QPointer<QTcpSocket> socket = m_socket;
    onReadyRead();  // whatever is still buffered
    if (m_finished || m_socket != socket) {
        return;
    }
    const bool hadHead = m_parser->headComplete();
    m_parser->connectionClosed();
    if (m_parser->isComplete()) {
        replyComplete();
    } else if (hadHead && m_target == Target::ErrorBody) {
        HttpResponse reply = response();
        reply.body = std::move(m_errorBody);
        fail(HttpFailures::status(std::move(reply), QStringLiteral("Connection closed")));
    } else {
        failNetwork(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
    }
}

// A remote close goes through onDisconnected, so a reply that ends with the connection still
// completes. Other socket errors map onto QNetworkReply codes with a similar meaning.
void HttpFileTransfer::onSocketError() {
    if (m_finished || !m_socket) {
        return;
    }
    const QAbstractSocket::SocketError error = m_socket->error();
    const QString text = m_socket->errorString();
    switch (error) {
        case QAbstractSocket::RemoteHostClosedError:
            onDisconnected();
            break;
        case QAbstractSocket::ConnectionRefusedError:
            failNetwork(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
            break;
        case QAbstractSocket::HostNotFoundError:
            failNetwork(QNetworkReply::HostNotFoundError,
                        QStringLiteral("Host %1 not found").arg(m_url.host(QUrl::FullyEncoded)));
            break;
        case QAbstractSocket::SocketTimeoutError:
            failNetwork(QNetworkReply::TimeoutError, QStringLiteral("Socket operation timed out"));
            break;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            failNetwork(QNetworkReply::SslHandshakeFailedError,
                        QStringLiteral("SSL handshake failed: ") + text);
            break;
        case QAbstractSocket::ProxyConnectionRefusedError:
            failNetwork(QNetworkReply::ProxyConnectionRefusedError, text);
            break;
        case QAbstractSocket::ProxyConnectionClosedError:
            failNetwork(QNetworkReply::ProxyConnectionClosedError, text);
            break;
        case QAbstractSocket::ProxyNotFoundError:
            failNetwork(QNetworkReply::ProxyNotFoundError, text);
            break;
        case QAbstractSocket::ProxyConnectionTimeoutError:
            failNetwork(QNetworkReply::ProxyTimeoutError, text);
            break;
        default:
            failNetwork(QNetworkReply::UnknownNetworkError, text);
            break;
    }
}

void HttpFileTransfer::fail(HttpError error) {
    finish(std::unexpected(std::move(error)));
}

// Passes the clock's current phase, so a timeout code is named after it, along with the
// certificate errors seen on this connection.
void HttpFileTransfer::failNetwork(QNetworkReply::NetworkError code, const QString& text) {
    fail(HttpFailures::network(code, text, m_clock.phase(), m_sslErrors));
}

// The first outcome wins. The clock, the progress timer and the socket are stopped, and the file
// is closed, before the queued call to done, so none of them can act after the result is fixed.
void HttpFileTransfer::finish(HttpResult result) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_clock.stop();
    m_progressTimer.stop();
    if (m_file.isOpen()) {
        m_file.close();
    }
    dropSocket();
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)]() mutable {
            if (m_callbacks.done) {
                m_callbacks.done(std::move(result));
            }
            deleteLater();
        },
        Qt::QueuedConnection);
}

// m_socket is cleared and the socket's signals are cut before the abort, so its signals cannot
// reach onDisconnected or onSocketError. deleteLater is used because this may run inside one of
// the socket's own signals.
void HttpFileTransfer::dropSocket() {
    if (QTcpSocket* socket = m_socket) {
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}
