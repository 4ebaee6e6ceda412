#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class QTcpServer;
class QThread;

struct TestHttpRequest {
    QByteArray method;
    QString path;                           // without the query
    QString query;                          // without the "?"
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct TestHttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString filePath;             // stream this file as the body instead of `body`
    bool chunked = false;         // no Content-Length: chunked transfer encoding
    qint64 bytesPerSecond = 0;    // throttle; 0 sends as fast as the socket takes it
    int delayMs = 0;              // wait before the status line; -1 never answers
    qint64 stallAfterBytes = -1;  // stop sending (but keep the connection) after this many body bytes
    bool closeWithoutReply = false;
    qint64 declaredLength = -1;   // Content-Length to announce instead of the real one (-1: the real one)
    bool closeDelimited = false;  // no Content-Length and not chunked: closing the connection ends the body
    qint64 closeAfterBytes = -1;  // close the connection after this many body bytes
    bool withoutContentType =
        false;  // no Content-Type at all (else application/octet-stream when none is set)
    // The connection's send buffer (SO_SNDBUF) from this reply on; 0: the system's, which grows
    // to megabytes on loopback. Small, what a client that drops the reply early has been sent
    // stays close to what it read.
    qint64 sendBufferBytes = 0;

    static TestHttpResponse json(const QByteArray& body, int status = 200);
    static TestHttpResponse text(const QByteArray& body, int status = 200);
};

// A scripted HTTP/1.1 server on 127.0.0.1 (never another address). Routes are matched by
// method and exact path; everything else answers 404. Requests are recorded.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    // A loopback port nobody listens on, for refused connections.
    static quint16 closedPort();

    using Handler = std::function<TestHttpResponse(const TestHttpRequest&)>;

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    // Starts listening on an ephemeral port. With ownThread the sockets are served from a
    // thread of their own, so a busy test thread does not slow the transfer (benchmarks).
    bool listen(bool ownThread = false);
    // Before listen: serve https with this configuration (certificate and key).
    void setTlsConfiguration(const QSslConfiguration& configuration);
    // Accepted connections are neither read nor answered: an upload stalls once the socket
    // buffers are full, a TLS handshake never ends.
    void setSilent(bool silent);
    // Instead of listen: a port that never accepts, with its accept queue already full, so
    // connecting to it hangs (connect timeouts).
    bool listenStalled();
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    QString url(const QString& path) const { return baseUrl() + path; }

    // Register before or after listen. method "*" matches any method.
    void route(const QByteArray& method, const QString& path, Handler handler);
    void routeResponse(const QByteArray& method, const QString& path, TestHttpResponse response);
    // Serves every file below `dir` at `prefix` + relative path (HLS playlists and segments).
    void serveDirectory(const QString& prefix, const QString& dir);

    QList<TestHttpRequest> requests() const;
    // For each of requests(), in the same order: the bytes of its reply (head and body) the
    // server handed to the connection, so far. A client that drops a reply early leaves it
    // short of the reply's length (bounded by what the sockets buffer between the two).
    QList<qint64> sentBytes() const;
    int requestCount(const QString& path) const;
    void clearRequests();

private:
    friend class TestHttpConnection;
    TestHttpResponse respond(const TestHttpRequest& request);
    // Records a request; its index among requests().
    qsizetype record(const TestHttpRequest& request);
    void countSent(qsizetype request, qint64 bytes);

    QTcpServer* m_server = nullptr;
    std::optional<QSslConfiguration> m_tls;
    std::atomic_bool m_silent{false};
    int m_stalledFd = -1;
    int m_fillerFd = -1;
    QThread* m_thread = nullptr;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QList<QPair<QPair<QByteArray, QString>, Handler>> m_routes;
    QList<QPair<QString, QString>> m_directories;
    QList<TestHttpRequest> m_requests;
    QList<qint64> m_sentBytes;
};
