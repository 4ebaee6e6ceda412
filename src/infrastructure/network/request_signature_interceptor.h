#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

#include "platform/network/http_interceptor.h"

// Signs requests to the backend: every request whose URL path lies under "/api/" (except
// "/api/auth/..." and "/api/debug/signature-toggle") gets four headers, the last of them a
// lower-case hex HMAC-SHA256 of "METHOD|path?query|installId|timestamp|nonce" keyed with the
// trimmed secret. An empty or blank secret signs nothing and never touches the preferences.
class RequestSignatureInterceptor : public HttpInterceptor {
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    static constexpr const char* installIdKey = "request_signature_install_id";

    // Adds the signature headers (replacing any of the same name) and passes the request on.
    // When signing fails the request is not sent: it fails as an Unknown error that carries
    // the thrown error and its stack.
    QCoro::Task<std::expected<HttpRequest, HttpError>> onRequest(HttpRequest request) override;

    // The signature headers for one request, in the order they are added; none when the
    // request is not to be signed. Throws when the installation id cannot be loaded or stored.
    QCoro::Task<HeaderList> signatureHeaders(QByteArray method, QUrl url);

    // "" -> "/"; a longer path loses one trailing "/".
    static QString normalizePath(const QString& path);
    static bool shouldSign(const QUrl& url);
    // The normalised path, followed by "?" and the query as it stands in the URL when there is one.
    static QString canonicalPath(const QUrl& url);
    static QString canonicalText(const QByteArray& method, const QString& canonicalPath,
                                 const QString& installId, const QString& timestamp, const QString& nonce);
    // Lower-case hex HMAC-SHA256 of the canonical text, keyed with the secret as given.
    static QString signature(const QString& secret, const QString& canonicalText);

private:
    // One load per process, shared by every signed request, also while it is still running;
    // a failed load stays failed.
    QCoro::Task<QString> getInstallId();
    static QFuture<QString> loadInstallId();

    std::optional<QFuture<QString>> m_installIdLoad;
};
