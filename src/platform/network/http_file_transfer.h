#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "platform/network/http_error.h"
#include "platform/network/http_failures.h"
#include "platform/network/http_phase_clock.h"
#include "platform/network/http_reply_parser.h"
#include "platform/network/http_request.h"

class QTcpSocket;

// One download to a file over HTTP/1.1, read where the bytes arrive: the socket (TLS or
// plain) lives on this object's thread, which reads it in large blocks and writes them to
// the file at once, so a transfer costs no hand-over between threads per TLS record.
// Follows redirects as the in-memory client does (never from https to http), frames the
// body by Content-Length, chunked coding or the connection's end, keeps the same time
// limits, cancelling and error texts, and verifies certificates against the system's
// trusted ones (the default TLS configuration). It deletes itself after handing over its
// result.
class HttpFileTransfer : public QObject {
public:
    struct Callbacks {
        std::function<void(qint64 received, qint64 total)> progress;
        std::function<void(HttpResult)> done;  // called once, queued
    };

    HttpFileTransfer(HttpRequest request, QString filePath, Callbacks callbacks, QObject* parent = nullptr);
    ~HttpFileTransfer() override;

    void start();

    static constexpr qint64 kReadBlockSize = 1024 * 1024;
    // Bounds what the socket holds when the file writes fall behind.
    static constexpr qint64 kSocketBufferSize = 256 * 1024;
    static constexpr qint64 kErrorBodyLimit = 1024 * 1024;
    static constexpr qint64 kProgressIntervalMs = 100;
    static constexpr int kMaxRedirects = 50;

private:
    using Phase = HttpPhase;

    void connectTo(const QUrl& url);
    void connected();
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    bool onHead();
    // Why a 2xx reply's body may not become the file, if it may not.
    std::optional<HttpError> refusedBody() const;
    bool takeBody(const char* data, qint64 size);
    void replyComplete();
    void follow(const QUrl& target, int status);
    bool openFile();
    void report();
    HttpResponse response() const;

    void fail(HttpError error);
    void failNetwork(QNetworkReply::NetworkError code, const QString& text);
    void finish(HttpResult result);
    void dropSocket();

    HttpRequest m_request;
    QString m_filePath;
    Callbacks m_callbacks;

    QUrl m_url;
    QByteArray m_method;
    QByteArray m_body;
    int m_redirects = 0;
    QPointer<QTcpSocket> m_socket;
    QList<QSslError> m_sslErrors;
    std::unique_ptr<HttpReplyParser> m_parser;
    QByteArray m_readBlock;
    qint64 m_toSend = 0;

    enum class Target { Discard, File, ErrorBody };
    Target m_target = Target::Discard;
    bool m_finished = false;
    bool m_readQueued = false;

    HttpPhaseClock m_clock;
    QTimer m_progressTimer;
    QElapsedTimer m_sinceReport;

    QFile m_file;
    QByteArray m_errorBody;
    qint64 m_received = 0;
    qint64 m_reported = 0;
    qint64 m_total = -1;
};
