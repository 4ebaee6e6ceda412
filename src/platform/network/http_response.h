#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include "platform/network/http_headers.h"

struct HttpResponse {
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;
    QUrl url;  // after redirects
    // The raw body. Empty for a download to a file (the bytes are in the file).
    QByteArray body;
    // The decoded body when the reply says it is JSON (and it parses); undefined otherwise.
    QJsonValue json = QJsonValue(QJsonValue::Undefined);

    bool isJson() const { return !json.isUndefined(); }
    // The body as UTF-8 text.
    QString text() const { return QString::fromUtf8(body); }
    // The decoded body as one text: compact JSON, or the text.
    QString dataText() const;
    // Content-Length as a 64-bit count; -1 when not given or when the body is encoded
    // (compressed), so it does not count the bytes delivered.
    qint64 contentLength() const;
    // The compressions a Content-Encoding names, in its order ("gzip", "br, gzip"); empty when
    // it names none. Servers also put words there that are no coding at all ("none", "UTF-8",
    // "binary"): the bytes are then as they are, as curl and ffmpeg take them.
    static QByteArray compressionOf(const QByteArray& contentEncoding);

    // Fills `json` from `body` when the Content-Type header names JSON.
    void decodeBody();
};

// True for application/json, text/json and any "+json" type, parameters ignored.
bool isJsonContentType(const QByteArray& contentType);
