/*
 * HTTP transport double. answer records each request and refuses it if its cancel token is already
 * cancelled. Otherwise it asks the test's handler, or gives an empty 200 when none is set. send
 * and download each wait one event-loop turn before answering, and download then writes the body
 * in two halves with a progress report after each.
 */
#include "support/fake_http_transport.h"

#include <QCoroTimer>
#include <QFile>

HttpResult FakeHttpTransport::answer(const HttpRequest& request) {
    m_requests.append(request);
    // Callers sleep before calling this, so a cancel made between sending and the answer still
    // turns it into a Cancelled error.
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        return std::unexpected(
            HttpError(HttpErrorKind::Cancelled, QStringLiteral("The request was cancelled.")));
    }
    if (!m_handler) {
        HttpResponse response;
        response.statusCode = 200;
        return response;
    }
    return m_handler(request);
}

QCoro::Task<HttpResult> FakeHttpTransport::send(HttpRequest request) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));  // answers later, as the network does
    co_return answer(request);
}

QCoro::Task<HttpResult> FakeHttpTransport::download(HttpRequest request, QString savePath,
                                                    HttpProgress onProgress) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    HttpResult result = answer(request);
    if (!result) {
        co_return result;
    }
    QFile file(savePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        co_return std::unexpected(
            HttpError(HttpErrorKind::Unknown, QStringLiteral("Could not open ") + savePath));
    }
    // The body is moved into the file, so the returned response carries an empty body.
    const QByteArray body = std::exchange(result->body, {});
    // Total is the body size when contentLength() is not negative, else -1 for unknown; a 10-byte
    // body then reports (5, 10) and (10, 10).
    const qint64 total = result->contentLength() >= 0 ? body.size() : -1;
    const qint64 half = body.size() / 2;
    file.write(body.left(half));
    // A 1-byte body has half 0, so only the second report (1, total) is made; an empty body makes
    // none.
    if (onProgress && half > 0) {
        onProgress(half, total);
    }
    file.write(body.mid(half));
    if (onProgress && body.size() > half) {
        onProgress(body.size(), total);
    }
    co_return result;
}

HttpResponse FakeHttpTransport::jsonResponse(const QByteArray& json, int status) {
    HttpResponse response;
    response.statusCode = status;
    response.headers.set("Content-Type", "application/json");
    response.headers.set("Content-Length", QByteArray::number(json.size()));
    response.body = json;
    // decodeBody runs only once the headers and body are in place.
    response.decodeBody();
    return response;
}

HttpError FakeHttpTransport::badResponse(int status, const QByteArray& json) {
    HttpError error(HttpErrorKind::BadResponse,
                    QStringLiteral("The server answered with status %1.").arg(status));
    // The error carries a whole JSON response with the same status, for code that reads the
    // server's answer off an error.
    error.response = jsonResponse(json, status);
    return error;
}
