#pragma once

#include <QCoroTask>
#include <expected>

#include "platform/network/http_error.h"
#include "platform/network/http_request.h"

// One step of a client's chain. Request steps run in the order they were added; each
// passes the request on (returned, possibly changed, possibly after waiting for
// something) or fails it, which ends the chain. An exception thrown by a step fails the
// request as an Unknown error. The response and error hooks only look (a request logger).
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;

    virtual QCoro::Task<std::expected<HttpRequest, HttpError>> onRequest(HttpRequest request) {
        co_return request;
    }
    virtual void onResponse(const HttpRequest& request, const HttpResponse& response) {}
    virtual void onError(const HttpRequest& request, const HttpError& error) {}
};
