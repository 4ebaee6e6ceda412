#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "platform/network/http_interceptor.h"
#include "platform/network/http_transport.h"

class QNetworkAccessManager;

// Settings a client applies to every request it sends.
struct HttpOptions {
    QString baseUrl;        // request paths are appended to it as text
    HttpTimeouts timeouts;  // default: none but the transfer (inactivity) guard
    HttpHeaders headers;    // added to every request unless it sets the same name
    // Applied to every request that sets none (HttpRequest::maxBodyBytes).
    std::optional<qint64> maxBodyBytes;
    // Every request follows redirects within its own origin only.
    bool sameOriginRedirectsOnly = false;
};

// The HTTP client. Requests run over QNetworkAccessManager on the event loop of the thread
// that uses the client (the UI thread); downloads to a file run over HTTP/1.1 on a network
// thread of their own, read and written there in large blocks (HttpFileTransfer), and
// report back here, in order. Only http and https URLs are fetched; certificate errors are
// never ignored; redirects are followed up to 50 times, never from https to http (nor to
// another origin when the options say so).
// Cleartext requests use HTTP/1.1 only.
class HttpClient : public HttpTransport {
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpOptions& options() const { return m_options; }
    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const QList<std::shared_ptr<HttpInterceptor>>& interceptors() const { return m_interceptors; }

    QCoro::Task<HttpResult> send(HttpRequest request) override;
    QCoro::Task<HttpResult> download(HttpRequest request, QString savePath,
                                     HttpProgress onProgress = {}) override;
    using HttpTransport::get;
    using HttpTransport::post;

private:
    // Applies the options, checks the URL and runs the request steps.
    QCoro::Task<std::expected<HttpRequest, HttpError>> prepare(HttpRequest request);
    HttpResult finish(const HttpRequest& request, HttpResult result);

    HttpOptions m_options;
    QList<std::shared_ptr<HttpInterceptor>> m_interceptors;
    std::shared_ptr<QNetworkAccessManager> m_manager;
};
