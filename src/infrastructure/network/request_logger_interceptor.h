#pragma once

#include <QString>
#include <QStringList>

#include "platform/network/http_interceptor.h"

// Writes every request, reply and error of the API client to standard output in boxed
// blocks at most 90 characters wide: request line, request headers and body, reply status,
// headers and body, errors. It runs after the signer, so the signature headers show; the
// signing secret itself never goes into a request, and is masked (as is a URL's user-info)
// should a reply ever echo it. A body larger than maxBodyBytes shows only its head.
class RequestLoggerInterceptor : public HttpInterceptor {
public:
    static constexpr int maxWidth = 90;
    static constexpr qsizetype maxBodyBytes = 4096;

    QCoro::Task<std::expected<HttpRequest, HttpError>> onRequest(HttpRequest request) override;
    void onResponse(const HttpRequest& request, const HttpResponse& response) override;
    void onError(const HttpRequest& request, const HttpError& error) override;

    // The lines of one block: a title bar, the body lines wrapped to the width, a closing bar.
    static QStringList box(const QString& title, const QStringList& lines);

private:
    static void write(const QStringList& lines);
};
