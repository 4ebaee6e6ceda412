#include "platform/network/http_response.h"

#include <QByteArrayList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The last entry of a field that holds one value. After a followed redirect Qt at times
// merges the redirect's fields into the final reply's ("19, 3145851"); the final one comes last.
QByteArray singleValue(const QByteArray& value) {
    return value.split(',').last().trimmed();
}
}  // namespace

bool isJsonContentType(const QByteArray& contentType) {
    const QByteArray mime = singleValue(contentType).split(';').first().trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

void HttpResponse::decodeBody() {
    json = QJsonValue(QJsonValue::Undefined);
    // A byte-order mark before the text is allowed; inside the wrapping "[ ]" it would not be.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray trimmed = (body.startsWith(bom) ? body.mid(bom.size()) : body).trimmed();
    if (trimmed.isEmpty() || !isJsonContentType(headers.value("Content-Type"))) {
        return;
    }
    // Wrapped in an array so a bare scalar ("text", 12, null) parses too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + trimmed + "]", &error);
    if (error.error == QJsonParseError::NoError && document.array().size() == 1) {
        json = document.array().first();
    }
}

QString HttpResponse::dataText() const {
    if (json.isObject()) {
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    }
    if (json.isArray()) {
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    }
    if (json.isString()) {
        return json.toString();
    }
    if (json.isDouble()) {
        return QString::number(json.toDouble(), 'g', 17);
    }
    if (json.isBool()) {
        return json.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (json.isNull()) {
        return QStringLiteral("null");
    }
    return text();
}

QByteArray HttpResponse::compressionOf(const QByteArray& contentEncoding) {
    static const QByteArrayList kCompressions = {"gzip", "x-gzip",   "deflate",   "br",
                                                 "zstd", "compress", "x-compress"};
    QByteArrayList named;
    for (const QByteArray& token : contentEncoding.split(',')) {
        const QByteArray coding = token.trimmed().toLower();
        if (kCompressions.contains(coding)) {
            named.append(coding);
        }
    }
    return named.join(", ");
}

qint64 HttpResponse::contentLength() const {
    if (!compressionOf(headers.value("Content-Encoding")).isEmpty()) {
        return -1;
    }
    bool ok = false;
    const qint64 length = singleValue(headers.value("Content-Length")).toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}
