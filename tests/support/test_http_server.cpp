/*
 * Serves scripted HTTP/1.1 replies on a loopback port, over plain TCP or TLS, optionally on a
 * thread of its own. The server wraps each accepted socket in a TestHttpConnection. That
 * connection parses requests one at a time, records each with the server, asks respond() for a
 * reply and streams it, applying the reply's delay, throttle, stall, truncation and close options.
 * respond() tries route handlers first, then served folders, then falls back to 404. Routes,
 * folders, recorded requests and per-request byte counts sit behind one mutex, because connections
 * may run on the server thread while the test reads them from another.
 */
#include "support/test_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TestHttpResponse TestHttpResponse::json(const QByteArray& body, int status) {
    TestHttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return response;
}

TestHttpResponse TestHttpResponse::text(const QByteArray& body, int status) {
    TestHttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    return response;
}

// One client connection: parses requests (keep-alive) and streams the scripted replies.
class TestHttpConnection : public QObject {
public:
    // Parented to the socket, so the connection object is deleted along with the socket after it
    // disconnects.
    TestHttpConnection(TestHttpServer* server, QTcpSocket* socket)
        : QObject(socket), m_server(server), m_socket(socket) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { readRequests(); });
        // Written bytes count toward the request whose reply is in flight; -1 means none has been
        // recorded yet. The queue is then topped up again.
        connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
            if (m_current >= 0) {
                m_server->countSent(m_current, written);
            }
            pump();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_timer.setInterval(10);
        // Each 10 ms tick adds a hundredth of the per-second rate, and always at least one byte.
        // For example, 250 bytes per second gives 2 bytes per tick, so 200 bytes actually go out
        // each second.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_budget += qMax<qint64>(1, m_response.bytesPerSecond / 100);
            pump();
        });
    }

private:
    void readRequests() {
        m_buffer += m_socket->readAll();
        // Every HTTP method begins with an uppercase letter, so any other first byte marks the
        // stream as something else.
        if (!m_buffer.isEmpty() && (m_buffer[0] < 'A' || m_buffer[0] > 'Z')) {
            // Not HTTP (say a TLS handshake on this plain port): answer as web servers do.
            m_socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            m_socket->disconnectFromHost();
            m_buffer.clear();
            return;
        }
        // Requests are handled one at a time. While a reply is busy, later pipelined requests wait
        // in m_buffer until pump() finishes and calls back here.
        while (!m_busy) {
            const int end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            TestHttpRequest request;
            // The head must end in CRLF CRLF. Trimming each line drops the trailing \r left by
            // splitting on \n.
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            const QString target = QString::fromUtf8(first.value(1));
            // A target "/a?x=1&y" gives path "/a" and query "x=1&y"; a target without '?' gives an
            // empty query.
            const int q = target.indexOf(QLatin1Char('?'));
            request.path = q < 0 ? target : target.left(q);
            request.query = q < 0 ? QString() : target.mid(q + 1);
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const int colon = line.indexOf(':');
                if (colon > 0) {
                    // Names are lowercased, so lookups such as header("content-length") match any
                    // casing the client sent.
                    request.headers.insert(line.left(colon).trimmed().toLower(),
                                           line.mid(colon + 1).trimmed());
                }
            }
            // A Content-Length that does not parse reads as 0, and the request is then taken to
            // have no body.
            const qint64 length = request.header("content-length").toLongLong();
            // Waits for the whole body. With the head ending at offset 100 and a length of 20, 124
            // bytes must be buffered before the request is taken.
            if (m_buffer.size() < end + 4 + length) {
                return;
            }
            request.body = m_buffer.mid(end + 4, length);
            m_buffer.remove(0, end + 4 + length);
            m_current = m_server->record(request);
            start(m_server->respond(request));
        }
    }

    // Sets busy first, so a reply that never answers or closes keeps any later requests on this
    // connection unread.
    void start(TestHttpResponse response) {
        m_busy = true;
        m_response = std::move(response);
        if (m_response.closeWithoutReply) {
            m_socket->disconnectFromHost();
            return;
        }
        if (m_response.delayMs < 0) {
            return;  // never answers
        }
        // Even a delay of 0 goes through the event loop, so the head is sent after readRequests()
        // has returned.
        QTimer::singleShot(m_response.delayMs, this, [this] { sendHead(); });
    }

    void sendHead() {
        // Clears the previous reply's file and counters, since a keep-alive connection reuses
        // these members for each reply.
        m_file.reset();
        m_sent = 0;
        m_total = m_response.body.size();
        if (!m_response.filePath.isEmpty()) {
            m_file = std::make_unique<QFile>(m_response.filePath);
            if (!m_file->open(QIODevice::ReadOnly)) {
                // An unreadable fixture becomes a 500 text reply, and its length is measured from
                // that text.
                m_response = TestHttpResponse::text("missing fixture", 500);
                m_file.reset();
                m_total = m_response.body.size();
            } else {
                m_total = m_file->size();
            }
        }
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(m_response.status) + " " + reason(m_response.status) + "\r\n";
        bool hasType = false;
        for (const auto& [name, value] : m_response.headers) {
            hasType = hasType || name.toLower() == "content-type";
            head += name + ": " + value + "\r\n";
        }
        if (!hasType && !m_response.withoutContentType) {
            head += "Content-Type: application/octet-stream\r\n";
        }
        // declaredLength lets a test announce a length different from what is sent; a negative
        // value means the real size.
        const qint64 announced = m_response.declaredLength >= 0 ? m_response.declaredLength : m_total;
        // A close-delimited reply carries neither a length nor chunking, so the client reads until
        // the connection ends.
        if (m_response.closeDelimited) {
            head += "Connection: close\r\n\r\n";
        } else {
            head += m_response.chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                                       : "Content-Length: " + QByteArray::number(announced) + "\r\n";
            head += "Connection: keep-alive\r\n\r\n";
        }
        // Applied before the head is written, so the whole reply goes through the chosen buffer
        // size.
        if (m_response.sendBufferBytes > 0) {
            m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption,
                                      QVariant::fromValue(m_response.sendBufferBytes));
        }
        m_socket->write(head);
        m_sending = true;
        if (m_response.bytesPerSecond > 0) {
            // The first tick's share is available at once, so a throttled body starts without
            // waiting 10 ms for the timer.
            m_budget = m_response.bytesPerSecond / 100;
            m_timer.start();
        }
        pump();
    }

    void pump() {
        if (!m_sending) {
            return;
        }
        // Stops filling the socket's queue at 1 MiB. bytesWritten calls pump() again as the queue
        // drains.
        constexpr qint64 kHighWater = 1 << 20;
        constexpr qint64 kTlsPiece = 16 * 1024;
        while (m_socket->bytesToWrite() < kHighWater && m_sent < m_total) {
            // TLS in small pieces: the TLS socket copies its whole pending block around for
            // every record it writes, so large pieces cost far more than they save.
            const qint64 pieceSize = qobject_cast<QSslSocket*>(m_socket) ? kTlsPiece : 256 * 1024;
            qint64 want = qMin<qint64>(pieceSize, m_total - m_sent);
            if (m_response.bytesPerSecond > 0) {
                want = qMin(want, m_budget);
            }
            // stallAfterBytes caps the total sent. Once m_sent reaches it, want stays 0 from then
            // on and the reply stops for good, while the connection stays open.
            if (m_response.stallAfterBytes >= 0) {
                want = qMin(want, m_response.stallAfterBytes - m_sent);
            }
            // Checked before the cap below, so a reply that has just reached its limit closes on
            // the next loop pass. With closeAfterBytes at 100, one pass sends 100 bytes and the
            // next closes.
            if (m_response.closeAfterBytes >= 0 && m_sent >= m_response.closeAfterBytes) {
                finishByClosing();
                return;
            }
            if (m_response.closeAfterBytes >= 0) {
                want = qMin(want, m_response.closeAfterBytes - m_sent);
            }
            if (want <= 0) {
                return;  // throttled or stalled
            }
            const QByteArray piece = m_file ? m_file->read(want) : m_response.body.mid(m_sent, want);
            if (piece.isEmpty()) {
                break;
            }
            m_budget -= piece.size();
            m_sent += piece.size();
            if (m_response.chunked) {
                // Each piece goes out as one chunk: 4096 bytes are sent as "1000", CRLF, the
                // bytes, then CRLF.
                m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            } else {
                m_socket->write(piece);
            }
        }
        // Close-delimited replies, and replies whose closeAfterBytes was not reached before the
        // end, finish by closing instead of returning to keep-alive.
        if (m_sent >= m_total && (m_response.closeDelimited || m_response.closeAfterBytes >= 0)) {
            finishByClosing();
            return;
        }
        if (m_sent >= m_total) {
            if (m_response.chunked) {
                m_socket->write("0\r\n\r\n");
            }
            m_sending = false;
            m_busy = false;
            m_timer.stop();
            m_file.reset();
            // Queued rather than called directly, because pump() may be running inside
            // bytesWritten or a timer. The next pipelined request is picked up from the event
            // loop.
            QTimer::singleShot(0, this, [this] { readRequests(); });
        }
    }

    // Sends what is queued, then closes the connection.
    void finishByClosing() {
        // m_busy stays true, so nothing more is read from this connection while it closes.
        m_sending = false;
        m_timer.stop();
        m_file.reset();
        m_socket->disconnectFromHost();
    }

    // Supplies only the reason phrase. A status not listed here still goes out with its number,
    // followed by the word "Status".
    static QByteArray reason(int status) {
        switch (status) {
            case 200:
                return "OK";
            case 201:
                return "Created";
            case 204:
                return "No Content";
            case 206:
                return "Partial Content";
            case 301:
                return "Moved Permanently";
            case 302:
                return "Found";
            case 400:
                return "Bad Request";
            case 401:
                return "Unauthorized";
            case 403:
                return "Forbidden";
            case 404:
                return "Not Found";
            case 429:
                return "Too Many Requests";
            case 500:
                return "Internal Server Error";
            case 502:
                return "Bad Gateway";
            case 503:
                return "Service Unavailable";
            default:
                return "Status";
        }
    }

    TestHttpServer* m_server;
    QTcpSocket* m_socket;
    QByteArray m_buffer;
    TestHttpResponse m_response;
    std::unique_ptr<QFile> m_file;
    qint64 m_sent = 0;
    qint64 m_total = 0;
    qint64 m_budget = 0;
    qsizetype m_current = -1;  // the request whose reply is being sent
    bool m_busy = false;
    bool m_sending = false;
    QTimer m_timer;
};

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent) {}

// The raw descriptors opened by listenStalled() are closed before the server object is deleted.
TestHttpServer::~TestHttpServer() {
    for (int fd : {m_fillerFd, m_stalledFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (m_thread) {
        // With its own thread, the server object lives on that thread. It is deleted there, with
        // this call waiting until that is done, and only then is the thread stopped.
        QMetaObject::invokeMethod(
            m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    } else {
        delete m_server;
    }
}

void TestHttpServer::setTlsConfiguration(const QSslConfiguration& configuration) {
    m_tls = configuration;
}

void TestHttpServer::setSilent(bool silent) {
    m_silent = silent;
}

bool TestHttpServer::listenStalled() {
    m_stalledFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Port 0 in the zeroed address lets the kernel pick a port. getsockname() writes it back into
    // address, which the filler connect then reuses.
    if (m_stalledFd < 0 || ::bind(m_stalledFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_stalledFd, 0) != 0 ||
        ::getsockname(m_stalledFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    m_port = ntohs(address.sin_port);
    // With a backlog of 0 the queue takes one connection; this one fills it for good.
    m_fillerFd = ::socket(AF_INET, SOCK_STREAM, 0);
    return m_fillerFd >= 0 && ::connect(m_fillerFd, reinterpret_cast<sockaddr*>(&address), length) == 0;
}

// The server is created without a parent so that it can move threads. It moves only after listen()
// succeeds, with its signal connections already made.
bool TestHttpServer::listen(bool ownThread) {
    if (m_tls) {
        auto* server = new QSslServer();
        server->setSslConfiguration(*m_tls);
        m_server = server;
    } else {
        m_server = new QTcpServer();
    }
    const auto takeConnections = [this] {
        // Drains every pending socket in one call, because several may arrive before the signal is
        // handled.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            if (m_silent) {
                socket->setReadBufferSize(1024);  // stop taking bytes off the connection
                continue;
            }
            // The connection parents itself to the socket, so it is not leaked here.
            new TestHttpConnection(this, socket);
        }
    };
    // The server is the context object, so the lambda runs on the server's thread once it has been
    // moved.
    connect(m_server, &QTcpServer::newConnection, m_server, takeConnections);
    // A TLS connection is pending only once its handshake is done, after newConnection.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, takeConnections);
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        return false;
    }
    m_port = m_server->serverPort();
    if (ownThread) {
        m_thread = new QThread();
        m_server->moveToThread(m_thread);
        m_thread->start();
    }
    return true;
}

QString TestHttpServer::baseUrl() const {
    return (m_tls ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:")) +
           QString::number(m_port);
}

void TestHttpServer::route(const QByteArray& method, const QString& path, Handler handler) {
    std::lock_guard lock(m_mutex);
    // respond() takes the first match, so prepending lets a later route for the same method and
    // path override an earlier one.
    m_routes.prepend({{method, path}, std::move(handler)});  // later routes win
}

void TestHttpServer::routeResponse(const QByteArray& method, const QString& path, TestHttpResponse response) {
    // The reply is captured once, and a copy is returned for every matching request.
    route(method, path, [response](const TestHttpRequest&) { return response; });
}

void TestHttpServer::serveDirectory(const QString& prefix, const QString& dir) {
    std::lock_guard lock(m_mutex);
    m_directories.append({prefix, dir});
}

QList<TestHttpRequest> TestHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Compares only paths, which exclude the query, so requests for "/a?x=1" count toward "/a".
int TestHttpServer::requestCount(const QString& path) const {
    int count = 0;
    for (const auto& request : requests()) {
        count += request.path == path ? 1 : 0;
    }
    return count;
}

QList<qint64> TestHttpServer::sentBytes() const {
    std::lock_guard lock(m_mutex);
    return m_sentBytes;
}

void TestHttpServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_sentBytes.clear();
}

// The returned index is kept by the connection and passed back to countSent() as the reply's bytes
// go out.
qsizetype TestHttpServer::record(const TestHttpRequest& request) {
    std::lock_guard lock(m_mutex);
    m_requests.append(request);
    m_sentBytes.append(0);
    return m_requests.size() - 1;
}

void TestHttpServer::countSent(qsizetype request, qint64 bytes) {
    std::lock_guard lock(m_mutex);
    // An index taken before clearRequests() may point past the emptied list; such counts are
    // dropped.
    if (request < m_sentBytes.size()) {
        m_sentBytes[request] += bytes;
    }
}

TestHttpResponse TestHttpServer::respond(const TestHttpRequest& request) {
    Handler handler;
    QList<QPair<QString, QString>> directories;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, candidate] : m_routes) {
            // A method of "*" matches any method, and the path must match exactly.
            if ((key.first == "*" || key.first == request.method) && key.second == request.path) {
                handler = candidate;
                break;
            }
        }
        directories = m_directories;
    }
    if (handler) {
        return handler(request);
    }
    // Folders are tried in the order they were added. With prefix "/files", the path
    // "/files/sub/a.txt" maps to dir/sub/a.txt.
    for (const auto& [prefix, dir] : directories) {
        if (!request.path.startsWith(prefix)) {
            continue;
        }
        const QString relative = request.path.mid(prefix.size());
        const QString file = QDir::cleanPath(dir + QLatin1Char('/') + relative);
        // cleanPath() resolves "..". The prefix test skips results that land outside dir, as a
        // relative part "/../x" would.
        if (file.startsWith(QDir::cleanPath(dir)) && QFileInfo(file).isFile()) {
            TestHttpResponse response;
            response.filePath = file;
            response.headers.append(
                qMakePair(QByteArray("Content-Type"), QMimeDatabase().mimeTypeForFile(file).name().toUtf8()));
            return response;
        }
    }
    return TestHttpResponse::text("not found", 404);
}

// Lets the system choose a free port and closes it again, so the port was unused a moment ago.
// Another process may still take it before the test connects.
quint16 TestHttpServer::closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // nobody listens once `probe` is gone
}
