#include "infrastructure/network/api_client_handler.h"

#include "infrastructure/env/app_config.h"
#include "infrastructure/network/request_logger_interceptor.h"
#include "infrastructure/network/request_signature_interceptor.h"

namespace {
// A JSON body goes out as "application/json" unless the request names another type. Done
// as the first step so the later ones (the logger) see the header that is sent.
class JsonContentTypeInterceptor : public HttpInterceptor {
public:
    QCoro::Task<std::expected<HttpRequest, HttpError>> onRequest(HttpRequest request) override {
        if (!request.json.isUndefined() && !request.headers.contains("Content-Type")) {
            request.headers.set("Content-Type", "application/json");
        }
        co_return request;
    }
};
}  // namespace

std::shared_ptr<HttpClient> ApiClientHandler::client() const {
    HttpOptions options;
    options.baseUrl = AppConfig::baseUrl();
    options.timeouts.connect = connectTimeout;
    options.timeouts.receive = receiveTimeout;
    options.timeouts.send = sendTimeout;
    options.timeouts.total = totalTimeout;
    options.maxBodyBytes = maxReplyBytes;
    options.sameOriginRedirectsOnly = true;
    auto client = std::make_shared<HttpClient>(std::move(options));
    client->addInterceptor(std::make_shared<JsonContentTypeInterceptor>());
    client->addInterceptor(std::make_shared<RequestSignatureInterceptor>());
    client->addInterceptor(std::make_shared<RequestLoggerInterceptor>());
    return client;
}
