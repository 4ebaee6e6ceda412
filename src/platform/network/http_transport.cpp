/*
 * Convenience wrappers over the abstract send(): each fills an HttpRequest from its arguments and
 * awaits send(), so a transport needs to implement only send() and download().
 */
#include "platform/network/http_transport.h"

QCoro::Task<HttpResult> HttpTransport::get(QString path, std::optional<CancelToken> cancelToken) {
    HttpRequest request;
    request.path = std::move(path);
    request.cancelToken = std::move(cancelToken);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResult> HttpTransport::post(QString path, QJsonValue json,
                                            std::optional<CancelToken> cancelToken) {
    HttpRequest request;
    // Every field not set here keeps HttpRequest's default.
    request.method = "POST";
    request.path = std::move(path);
    request.json = std::move(json);
    request.cancelToken = std::move(cancelToken);
    co_return co_await send(std::move(request));
}
