/*
 * Each request passes through prepare, then a transport, then finish. prepare fills unset fields
 * from the options, runs the interceptors in order and checks the final URL. The transport is a
 * QNetworkAccessManager exchange for send and the network worker for download. finish hands the
 * result to every interceptor: onResponse on success, or onError after filling in the method, URL
 * and stack trace. A failure in prepare skips the transport but still goes through finish, with
 * the request as given.
 */
#include "platform/network/http_client.h"

#include <QNetworkAccessManager>

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"
#include "platform/network/http_exchange.h"
#include "platform/network/network_worker.h"

namespace {
// The token's reason is appended when it has one.
HttpError cancelledBeforeSending(const CancelToken& token) {
    const QString reason = token.reason();
    return HttpError(HttpErrorKind::Cancelled, reason.isEmpty()
                                                   ? QStringLiteral("The request was cancelled.")
                                                   : QStringLiteral("The request was cancelled: ") + reason);
}
}  // namespace

HttpClient::HttpClient(HttpOptions options) : m_options(std::move(options)) {}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
    m_interceptors.append(std::move(interceptor));
}

// The request's own values win: options fill only an empty baseUrl, absent timeouts or body limit,
// and missing header names. Same-origin-only redirects can be switched on by either side, never
// off. Each interceptor gets the request the previous one returned. A cancel ends the chain and is
// reported after the loop; a thrown exception becomes an Unknown error.
QCoro::Task<std::expected<HttpRequest, HttpError>> HttpClient::prepare(HttpRequest request) {
    if (request.baseUrl.isEmpty()) {
        request.baseUrl = m_options.baseUrl;
    }
    if (!request.timeouts) {
        request.timeouts = m_options.timeouts;
    }
    if (!request.maxBodyBytes) {
        request.maxBodyBytes = m_options.maxBodyBytes;
    }
    request.sameOriginRedirectsOnly = request.sameOriginRedirectsOnly || m_options.sameOriginRedirectsOnly;
    for (const auto& [name, value] : m_options.headers.fields()) {
        if (!request.headers.contains(name)) {
            request.headers.add(name, value);
        }
    }
    for (const auto& interceptor : m_interceptors) {
        if (request.cancelToken && request.cancelToken->isCancelled()) {
            break;
        }
        try {
            auto passed = co_await interceptor->onRequest(request);
            if (!passed) {
                co_return std::unexpected(std::move(passed.error()));
            }
            request = std::move(*passed);
        } catch (...) {
            co_return std::unexpected(HttpError(HttpErrorKind::Unknown, describeCurrentException()));
        }
    }
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        co_return std::unexpected(cancelledBeforeSending(*request.cancelToken));
    }
    // The URL is checked after the interceptors because they may rewrite it.
    const QUrl url = request.uri();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        co_return std::unexpected(HttpError(
            HttpErrorKind::Unknown,
            QStringLiteral("Only http and https URLs can be fetched (got \"%1\").")
                .arg(scheme.isEmpty() ? QStringLiteral("no scheme") : scheme + QStringLiteral(":"))));
    }
    co_return request;
}

// Fields the transport already set on an error are kept.
HttpResult HttpClient::finish(const HttpRequest& request, HttpResult result) {
    if (result) {
        for (const auto& interceptor : m_interceptors) {
            interceptor->onResponse(request, *result);
        }
        return result;
    }
    HttpError& error = result.error();
    if (error.method.isEmpty()) {
        error.method = request.method.toUpper();
    }
    if (error.url.isEmpty()) {
        error.url = request.uri();
    }
    if (error.stackTrace.isEmpty()) {
        error.stackTrace = currentStackTrace(2);
    }
    for (const auto& interceptor : m_interceptors) {
        interceptor->onError(request, error);
    }
    return result;
}

// A prepare failure has no prepared request, so it is finished with the original. The manager is
// made on the first send and shared with every exchange; the coroutine resumes when the exchange's
// callback completes the shared completion.
QCoro::Task<HttpResult> HttpClient::send(HttpRequest request) {
    auto prepared = co_await prepare(request);
    if (!prepared) {
        co_return finish(request, std::unexpected(std::move(prepared.error())));
    }
    if (!m_manager) {
        m_manager = std::make_shared<QNetworkAccessManager>();
    }
    auto completion = std::make_shared<HttpCompletion>();
    (new HttpExchange(m_manager, *prepared, [completion](HttpResult result) {
        completion->complete(std::move(result));
    }))->start();
    HttpResult result = co_await *completion;
    co_return finish(*prepared, std::move(result));
}

// Downloads skip the client's manager and run on NetworkWorker.
QCoro::Task<HttpResult> HttpClient::download(HttpRequest request, QString savePath, HttpProgress onProgress) {
    auto prepared = co_await prepare(request);
    if (!prepared) {
        co_return finish(request, std::unexpected(std::move(prepared.error())));
    }
    HttpResult result =
        co_await NetworkWorker::instance().download(*prepared, std::move(savePath), std::move(onProgress));
    co_return finish(*prepared, std::move(result));
}
