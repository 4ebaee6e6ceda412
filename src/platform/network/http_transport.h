#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <functional>

#include "platform/network/http_error.h"
#include "platform/network/http_request.h"

// (received bytes, total bytes or -1 when the reply does not say), on the caller's thread.
using HttpProgress = std::function<void(qint64 received, qint64 total)>;

// What services need of an HTTP client; tests hand in a fake.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    // Sends the request and keeps the reply's body in memory. Any status outside 2xx
    // fails as BadResponse with the reply and its decoded body.
    virtual QCoro::Task<HttpResult> send(HttpRequest request) = 0;

    // Streams a 2xx reply's body into `savePath` (created or truncated, folders made as
    // needed) as it arrives, never holding it whole in memory. A reply of any other status
    // never touches the file: the error carries its decoded body instead. On success the
    // response has no body.
    // The file is left as it is on failure: after a cancel or a failure during the
    // transfer it may hold part of the body, and the caller removes it.
    virtual QCoro::Task<HttpResult> download(HttpRequest request, QString savePath,
                                             HttpProgress onProgress = {}) = 0;

    QCoro::Task<HttpResult> get(QString path, std::optional<CancelToken> cancelToken = {});
    QCoro::Task<HttpResult> post(QString path, QJsonValue json, std::optional<CancelToken> cancelToken = {});
};
