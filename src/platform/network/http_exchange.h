#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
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

// One request and its reply with the body in memory, run on the event loop of the thread it
// lives on: the phase timers and cancelling. (File downloads read their own socket:
// HttpFileTransfer.) It deletes itself after handing over its result.
class HttpExchange : public QObject {
public:
    // `done` is called once, queued.
    HttpExchange(std::shared_ptr<QNetworkAccessManager> manager, HttpRequest request,
                 std::function<void(HttpResult)> done, QObject* parent = nullptr);
    ~HttpExchange() override;

    void start();

private:
    using Phase = HttpPhase;
    enum class Stop { None, Cancelled, Timeout, TooLarge, Refused, HeadRead };

    void connected();
    // Follows a redirect within the request's origin; any other ends the exchange unsent.
    void onRedirected(const QUrl& target);
    void stop(Stop reason, HttpErrorKind kind = HttpErrorKind::Unknown, QString message = {});

    void onUpload(qint64 sent, qint64 total);
    void onReadyRead();
    // Stops a reply whose body goes beyond the request's limit.
    void checkBodySize(qint64 size);
    void onFinished();
    int statusCode() const;
    HttpResult result();
    HttpError networkError() const;
    HttpResponse response() const;

    std::shared_ptr<QNetworkAccessManager> m_manager;
    HttpRequest m_request;
    std::function<void(HttpResult)> m_done;
    QPointer<QNetworkReply> m_reply;

    HttpPhaseClock m_clock;
    Stop m_stop = Stop::None;
    HttpErrorKind m_stopKind = HttpErrorKind::Unknown;
    QString m_stopMessage;
    bool m_finished = false;
    qint64 m_bodySize = 0;
    QList<QSslError> m_sslErrors;

    QByteArray m_body;
};
