#include "infrastructure/network/request_logger_interceptor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "platform/logging/log_text.h"
#include "platform/logging/logger.h"

namespace {
QStringList headerLines(const HttpHeaders& headers) {
    QStringList lines;
    for (const auto& [name, value] : headers.fields()) {
        lines.append(QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value));
    }
    return lines;
}

QStringList bodyLines(const QString& text) {
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}

// JSON indented, one member a line, so the box wraps as little as possible.
QString jsonText(const QJsonValue& json) {
    if (json.isObject()) {
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Indented)).trimmed();
    }
    if (json.isArray()) {
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Indented)).trimmed();
    }
    return {};
}

// A body of any size costs the log (and the UI thread that writes it) a bounded amount: a
// small one is shown whole (JSON indented), a larger one only as the head of its raw text.
QString bodyText(const QByteArray& raw, const QJsonValue& json, const QString& plain) {
    if (raw.size() > RequestLoggerInterceptor::maxBodyBytes) {
        // Masked before the cut, with room beyond it, so no secret is left half shown at the end:
        // the window holds at least that many characters even where each takes three bytes.
        constexpr qsizetype room = RequestLoggerInterceptor::maxBodyBytes + 1024;
        const QString window = LogText::redact(QString::fromUtf8(raw.left(3 * room)));
        qsizetype cut = std::min(window.size(), qsizetype(RequestLoggerInterceptor::maxBodyBytes));
        if (cut > 0 && cut < window.size() && window.at(cut - 1).isHighSurrogate()) {
            --cut;  // never half a character
        }
        return window.left(cut) + QStringLiteral("\n… (%1 bytes in all)").arg(raw.size());
    }
    const QString text = jsonText(json);
    return text.isEmpty() ? plain : text;
}

QString requestBody(const HttpRequest& request) {
    if (!request.hasBody()) {
        return {};
    }
    const QByteArray raw = request.encodedBody();
    return bodyText(raw, request.json, QString::fromUtf8(raw));
}

QString responseBody(const HttpResponse& response) {
    if (response.body.isEmpty()) {
        return response.dataText();
    }
    return bodyText(response.body, response.json, response.dataText());
}
}  // namespace

QStringList RequestLoggerInterceptor::box(const QString& title, const QStringList& lines) {
    const int room = maxWidth - 2;  // "║ " before every body line
    QStringList out;
    out.append(QStringLiteral("╔╣ ") + LogText::redact(title).left(maxWidth - 3));
    for (const QString& raw : lines) {
        // Masked before it is cut into rows: a secret across a row's end would show in halves.
        const QString line = LogText::redact(raw);
        if (line.isEmpty()) {
            out.append(QStringLiteral("║"));
            continue;
        }
        for (qsizetype at = 0; at < line.size(); at += room) {
            out.append(QStringLiteral("║ ") + line.mid(at, room));
        }
    }
    out.append(QStringLiteral("╚") + QString(maxWidth - 1, QChar(0x2550)));
    return out;
}

void RequestLoggerInterceptor::write(const QStringList& lines) {
    for (const QString& line : lines) {
        Logger::out(line);
    }
}

QCoro::Task<std::expected<HttpRequest, HttpError>> RequestLoggerInterceptor::onRequest(HttpRequest request) {
    QStringList lines;
    lines += box(QStringLiteral("Request ║ ") + QString::fromLatin1(request.method.toUpper()),
                 {request.uri().toString(QUrl::FullyEncoded)});
    if (!request.headers.isEmpty()) {
        lines += box(QStringLiteral("Headers"), headerLines(request.headers));
    }
    const QString body = requestBody(request);
    if (!body.isEmpty()) {
        lines += box(QStringLiteral("Body"), bodyLines(body));
    }
    write(lines);
    co_return request;
}

void RequestLoggerInterceptor::onResponse(const HttpRequest& request, const HttpResponse& response) {
    QStringList lines;
    lines += box(QStringLiteral("Response ║ ") + QString::fromLatin1(request.method.toUpper()) +
                     QStringLiteral(" ║ Status: ") + QString::number(response.statusCode) + QLatin1Char(' ') +
                     response.statusMessage,
                 {response.url.isEmpty() ? request.uri().toString(QUrl::FullyEncoded)
                                         : response.url.toString(QUrl::FullyEncoded)});
    if (!response.headers.isEmpty()) {
        lines += box(QStringLiteral("Headers"), headerLines(response.headers));
    }
    const QString body = responseBody(response);
    if (!body.isEmpty()) {
        lines += box(QStringLiteral("Body"), bodyLines(body));
    }
    write(lines);
}

void RequestLoggerInterceptor::onError(const HttpRequest& request, const HttpError& error) {
    QStringList details{request.uri().toString(QUrl::FullyEncoded), error.toString()};
    if (!error.cause.isEmpty() && !error.message.contains(error.cause)) {
        details.append(error.cause);
    }
    QStringList lines = box(QStringLiteral("Error ║ ") + httpErrorKindName(error.kind), details);
    if (error.response) {
        const QString body = responseBody(*error.response);
        lines += box(QStringLiteral("Response ║ Status: ") + QString::number(error.response->statusCode) +
                         QLatin1Char(' ') + error.response->statusMessage,
                     bodyLines(body));
    }
    write(lines);
}
