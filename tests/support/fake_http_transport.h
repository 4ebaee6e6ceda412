#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

#include "platform/network/http_transport.h"

// An HttpTransport that answers from a script instead of the network. Requests are
// recorded as sent; a download writes the scripted response's body to the file (unless it
// is an error) and reports it in two steps.
class FakeHttpTransport : public HttpTransport {
public:
    using Handler = std::function<HttpResult(const HttpRequest&)>;

    // Answers every request; the default answers 200 with an empty body.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    QCoro::Task<HttpResult> send(HttpRequest request) override;
    QCoro::Task<HttpResult> download(HttpRequest request, QString savePath,
                                     HttpProgress onProgress = {}) override;

    const QList<HttpRequest>& requests() const { return m_requests; }

    static HttpResponse jsonResponse(const QByteArray& json, int status = 200);
    static HttpError badResponse(int status, const QByteArray& json);

private:
    HttpResult answer(const HttpRequest& request);

    Handler m_handler;
    QList<HttpRequest> m_requests;
};
