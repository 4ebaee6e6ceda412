#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include "platform/network/http_error.h"
#include "platform/network/http_failures.h"
#include "platform/network/http_phase_clock.h"
#include "platform/network/http_request.h"

class QNetworkAccessManager;
class QNetworkReply;

// The result of one exchange, awaited by the coroutine that started it (on that
// coroutine's thread).
class HttpCompletion {
public:
    void complete(HttpResult result);

    auto operator co_await() {
        struct Awaiter {
            HttpCompletion* self;
            bool await_ready() const noexcept { return self->m_result.has_value(); }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { self->m_waiter = waiter; }
            HttpResult await_resume() { return std::move(*self->m_result); }
        };
        return Awaiter{this};
    }

private:
    std::optional<HttpResult> m_result;
    std::coroutine_handle<> m_waiter;
};

// One request and its reply, run on the event loop of the thread it lives on: the phase
// timers, cancelling, and the body going to memory or, for a 2xx reply, to a file. It
// deletes itself after handing over its result.
class HttpExchange : public QObject {
public:
    struct Callbacks {
        std::function<void(qint64 received, qint64 total)> progress;  // file downloads only
        std::function<void(HttpResult)> done;                         // called once, queued
    };

    // An empty `filePath` keeps the body in memory.
    HttpExchange(std::shared_ptr<QNetworkAccessManager> manager, HttpRequest request, QString filePath,
                 Callbacks callbacks, QObject* parent = nullptr);
    ~HttpExchange() override;

    void start();

    // Sizes that bound memory while a body streams to a file.
    // Large enough that Qt rarely waits for the file writes (smaller ones cost throughput).
    static constexpr qint64 kReplyBufferSize = 8 * 1024 * 1024;
    static constexpr qint64 kReadChunkSize = 256 * 1024;
    // Received bytes are reported at most this often (and at the end).
    static constexpr qint64 kProgressIntervalMs = 100;
    static constexpr qint64 kErrorBodyLimit = 1024 * 1024;

private:
    using Phase = HttpPhase;
    enum class Stop { None, Cancelled, Timeout, Failed, ErrorBodyComplete };

    void connected();
    void stop(Stop reason, HttpErrorKind kind = HttpErrorKind::Unknown, QString message = {});

    void onUpload(qint64 sent, qint64 total);
    void onReadyRead();
    void onFinished();
    bool openFile();
    void report();
    int statusCode() const;
    HttpResult result();
    HttpError networkError() const;
    HttpResponse response() const;

    std::shared_ptr<QNetworkAccessManager> m_manager;
    HttpRequest m_request;
    QString m_filePath;
    Callbacks m_callbacks;
    QPointer<QNetworkReply> m_reply;

    HttpPhaseClock m_clock;
    Stop m_stop = Stop::None;
    HttpErrorKind m_stopKind = HttpErrorKind::Unknown;
    QString m_stopMessage;
    bool m_finished = false;
    qint64 m_bodySize = 0;
    QList<QSslError> m_sslErrors;

    QTimer m_progressTimer;
    QElapsedTimer m_sinceReport;

    QByteArray m_body;  // the body in memory, or a refused reply's body when writing to a file
    QFile m_file;
    QByteArray m_chunk;
    qint64 m_received = 0;
    qint64 m_reported = 0;
    qint64 m_total = -1;
};
