/*
 * Builds the signature headers for outgoing backend requests and attaches them. onRequest awaits
 * signatureHeaders, which first checks the secret and shouldSign, then takes the installation id,
 * a millisecond timestamp and a fresh UUID nonce. It joins these with the method and canonical
 * path into the canonical text and signs that text. The installation id is read or created once
 * and kept in a cached future that every later request awaits. Any exception on the way becomes an
 * HttpError in place of the request.
 */
#include "infrastructure/network/request_signature_interceptor.h"

#include <QCoroFuture>
#include <QPromise>

#include "infrastructure/env/app_config.h"
#include "platform/core/app_exception.h"
#include "platform/core/clock.h"
#include "platform/core/crypto.h"
#include "platform/logging/logger.h"
#include "platform/preferences/preference_store.h"

QCoro::Task<std::expected<HttpRequest, HttpError>> RequestSignatureInterceptor::onRequest(
    HttpRequest request) {
    // Filled inside the handler, where the caught exception is still current, and read only after
    // it, to build the error.
    QString failure;
    QString stack;
    try {
        const HeaderList headers = co_await signatureHeaders(request.method, request.uri());
        for (const auto& [name, value] : headers) {
            request.headers.set(name, value);
        }
        co_return request;
    } catch (...) {
        failure = describeCurrentException();
        stack = currentStackTrace(1);
    }
    HttpError error(HttpErrorKind::Unknown, QStringLiteral("Request signing failed: ") + failure);
    error.cause = failure;
    error.stackTrace = stack;
    // The failed request is never sent, so the error records its upper-cased method and URL
    // itself.
    error.method = request.method.toUpper();
    error.url = request.uri();
    co_return std::unexpected(std::move(error));
}

QString RequestSignatureInterceptor::normalizePath(const QString& path) {
    if (path.isEmpty()) {
        return QStringLiteral("/");
    }
    // The size check keeps "/" as it is; only one slash goes, so "/api/items/" gives "/api/items"
    // and "/api/x//" gives "/api/x/".
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        return path.chopped(1);
    }
    return path;
}

bool RequestSignatureInterceptor::shouldSign(const QUrl& url) {
    // Matching runs on the normalised path: "/api/items/" is signed, "/api/auth/login" is not, and
    // a bare "/api/" becomes "/api", which is not.
    const QString path = normalizePath(url.path(QUrl::FullyEncoded));
    return path.startsWith(QLatin1String("/api/")) && !path.startsWith(QLatin1String("/api/auth/")) &&
           path != QLatin1String("/api/debug/signature-toggle");
}

QString RequestSignatureInterceptor::canonicalPath(const QUrl& url) {
    const QString path = normalizePath(url.path(QUrl::FullyEncoded));
    const QString query = url.query(QUrl::FullyEncoded);
    return query.isEmpty() ? path : path + QLatin1Char('?') + query;
}

QString RequestSignatureInterceptor::canonicalText(const QByteArray& method, const QString& canonicalPath,
                                                   const QString& installId, const QString& timestamp,
                                                   const QString& nonce) {
    // For example "get", "/api/items?page=2", "id", "123", "n" gives
    // "GET|/api/items?page=2|id|123|n".
    return QStringList{QString::fromLatin1(method).toUpper(), canonicalPath, installId, timestamp, nonce}
        .join(QLatin1Char('|'));
}

QString RequestSignatureInterceptor::signature(const QString& secret, const QString& canonicalText) {
    return Crypto::hmacSha256Hex(secret.toUtf8(), canonicalText.toUtf8());
}

QCoro::Task<RequestSignatureInterceptor::HeaderList> RequestSignatureInterceptor::signatureHeaders(
    QByteArray method, QUrl url) {
    const QString secret = AppConfig::requestSignatureSecret().trimmed();
    // This check comes before getInstallId, so an unsigned request never reads or creates the
    // installation id.
    if (secret.isEmpty() || !shouldSign(url)) {
        co_return HeaderList{};
    }
    const QString installId = co_await getInstallId();
    const QString timestamp = QString::number(Clock::nowMs());
    const QString nonce = Crypto::uuidV4();
    const QString text = canonicalText(method, canonicalPath(url), installId, timestamp, nonce);
    co_return HeaderList{
        {QByteArrayLiteral("x-install-id"), installId.toUtf8()},
        {QByteArrayLiteral("x-request-timestamp"), timestamp.toUtf8()},
        {QByteArrayLiteral("x-request-nonce"), nonce.toUtf8()},
        {QByteArrayLiteral("x-request-signature"), signature(secret, text).toUtf8()},
    };
}

QCoro::Task<QString> RequestSignatureInterceptor::getInstallId() {
    // The first caller starts the load and later callers await the same future; it is never
    // cleared, so a load that failed is not retried.
    if (!m_installIdLoad) {
        m_installIdLoad = loadInstallId();
    }
    const QFuture<QString> load = *m_installIdLoad;
    co_return co_await load;
}

QFuture<QString> RequestSignatureInterceptor::loadInstallId() {
    QPromise<QString> promise;
    QFuture<QString> future = promise.future();
    promise.start();
    try {
        PreferenceStore& store = PreferenceStore::instance();
        const QString key = QString::fromLatin1(installIdKey);
        QString installId = store.getString(key).value_or(QString());
        // An empty stored value counts as missing; a new UUID is stored so later runs reuse it.
        if (installId.isEmpty()) {
            installId = Crypto::uuidV4();
            store.setValue(key, installId);
        }
        promise.addResult(installId);
    } catch (...) {
        // The exception travels in the future to whoever awaits it, and through signatureHeaders
        // it reaches onRequest's handler.
        promise.setException(std::current_exception());
    }
    promise.finish();
    return future;
}
