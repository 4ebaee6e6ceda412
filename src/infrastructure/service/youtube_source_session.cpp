/*
 * Builds and serialises the direct/proxy URL pair of a YouTube item, decides when a failed
 * download should switch to the proxy, and formats its log lines. The stored form is kStoredPrefix
 * followed by URL-safe Base64 of UTF-8 JSON written with a fixed key order. tryParseStoredUrl
 * reverses it and rejects anything malformed. fromStoredSource then rebuilds a session that passes
 * through the same constructor, so trimming and proxy resolution apply again.
 */
#include "infrastructure/service/youtube_source_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>
#include <QUrl>

#include "infrastructure/env/app_config.h"
#include "platform/logging/logger.h"

namespace {

// A proxy URL may come back relative to the API; the download and the player need it whole.
// A text that cannot be resolved into a URL is kept as given (the fetch then fails on it and
// the failure is reported as usual).
QString resolveUrl(const QString& text) {
    // Resolving an empty reference would give the base URL itself, so an empty text is returned
    // unchanged.
    if (text.isEmpty()) {
        return text;
    }
    const QUrl reference(text);
    // An absolute URL is returned verbatim, without re-encoding.
    if (reference.isValid() && !reference.scheme().isEmpty()) {
        return text;
    }
    QString base = AppConfig::baseUrl();
    // Without the slash, a base ending in "/v1" and a reference "proxy/7" resolve to "/proxy/7";
    // with it they give "/v1/proxy/7".
    if (!base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    const QUrl resolved = QUrl(base).resolved(reference);
    if (!reference.isValid() || !resolved.isValid()) {
        return text;
    }
    // Fully encoded, so the result is percent-encoded text.
    return resolved.toString(QUrl::FullyEncoded);
}

// Log lines carry the URL without port, query or fragment: signed media URLs keep their
// tokens in the query.
QString describeUrl(const QString& text) {
    const QUrl url(text);
    // An empty or unparsable text is returned as given.
    if (text.isEmpty() || !url.isValid()) {
        return text;
    }
    return url.scheme() + QStringLiteral("://") + url.host() + url.path(QUrl::FullyEncoded);
}

// Lowercase, so the same text serves as a JSON literal and in log lines.
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// JSON writing of our own: the stored form fixes the order of its keys, which QJsonObject
// would sort.
void appendJsonString(QString& out, const QString& value) {
    static constexpr char kHex[] = "0123456789abcdef";
    auto appendEscape = [&out](char16_t unit) {
        out += QStringLiteral("\\u");
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += QLatin1Char(kHex[(unit >> shift) & 0xF]);
        }
    };
    out += QLatin1Char('"');
    // Walks UTF-16 code units, so a surrogate pair arrives as two units.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t unit = value.at(i).unicode();
        // The named control characters take their short JSON escapes.
        switch (unit) {
            case u'"':
                out += QStringLiteral("\\\"");
                break;
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\b':
                out += QStringLiteral("\\b");
                break;
            case u'\f':
                out += QStringLiteral("\\f");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            default:
                if (unit < 0x20) {
                    appendEscape(unit);
                } else if (QChar::isHighSurrogate(unit) && i + 1 < value.size() &&
                           value.at(i + 1).isLowSurrogate()) {
                    // A valid pair is copied as both units, and the index skips past the low one.
                    out += value.at(i);
                    out += value.at(++i);
                } else if (QChar::isSurrogate(unit)) {
                    appendEscape(unit);  // a lone surrogate has no UTF-8 form
                } else {
                    // Other characters, non-ASCII included, are copied raw; UTF-8 encoding happens
                    // when the stored form is built.
                    out += QChar(unit);
                }
        }
    }
    out += QLatin1Char('"');
}

// Builds a JSON object text with members in call order. Each member method appends to m_out and
// returns *this so calls chain. finish() adds the closing brace to a copy, leaving the builder
// unchanged.
class OrderedJsonObject {
public:
    OrderedJsonObject& text(const char* key, const QString& value) {
        beginMember(key);
        appendJsonString(m_out, value);
        return *this;
    }
    OrderedJsonObject& optionalText(const char* key, const std::optional<QString>& value) {
        beginMember(key);
        if (value) {
            appendJsonString(m_out, *value);
        } else {
            m_out += QStringLiteral("null");
        }
        return *this;
    }
    OrderedJsonObject& boolean(const char* key, bool value) {
        beginMember(key);
        m_out += boolText(value);
        return *this;
    }
    QString finish() const { return m_out + QLatin1Char('}'); }

private:
    void beginMember(const char* key) {
        // A size of 1 means only "{" has been written, so there is no comma before the first
        // member. After text("a","x") the buffer is {"a":"x", and the next member starts with a
        // comma.
        m_out += m_out.size() == 1 ? QString() : QStringLiteral(",");
        appendJsonString(m_out, QString::fromLatin1(key));
        m_out += QLatin1Char(':');
    }

    QString m_out = QStringLiteral("{");
};

// A member that must be text when present: absent or null gives an empty optional,
// any other type makes the whole form unreadable.
struct MemberReader {
    // Holds a reference, so the object must outlive the reader.
    const QJsonObject& object;
    // Once false it stays false. The caller checks it after all reads, so one wrongly typed member
    // anywhere rejects the whole form.
    bool valid = true;

    std::optional<QString> text(QLatin1StringView key) {
        const QJsonValue value = object.value(key);
        // Absent and null are treated alike; the caller then picks the default with value_or.
        if (value.isUndefined() || value.isNull()) {
            return std::nullopt;
        }
        if (!value.isString()) {
            valid = false;
            return std::nullopt;
        }
        return value.toString();
    }

    std::optional<bool> boolean(QLatin1StringView key) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull()) {
            return std::nullopt;
        }
        // A number or string here is not read as a bool; it invalidates the form.
        if (!value.isBool()) {
            valid = false;
            return std::nullopt;
        }
        return value.toBool();
    }
};

}  // namespace

QString youtubeSourceTypeName(YoutubeSourceType type) {
    // Any value other than proxy is named "direct".
    return type == YoutubeSourceType::proxy ? QStringLiteral("proxy") : QStringLiteral("direct");
}

YoutubeSourceSession::YoutubeSourceSession(const QString& bestUrl, const QString& label,
                                           const QString& proxyUrl, std::optional<QString> watchUrl,
                                           YoutubeSourceType initialSourceType, bool fallbackUsed)
    : m_bestUrl(bestUrl.trimmed()),
      m_proxyUrl(resolveUrl(proxyUrl.trimmed())),
      m_watchUrl(std::move(watchUrl)),
      m_label(label),
      m_sourceType(initialSourceType),
      m_fallbackUsed(fallbackUsed),
      m_activeUrl(initialSourceType == YoutubeSourceType::proxy ? m_proxyUrl : m_bestUrl) {}

std::shared_ptr<YoutubeSourceSession> YoutubeSourceSession::maybeCreate(const QString& bestUrl,
                                                                        const QString& label,
                                                                        const QString& proxyUrl,
                                                                        std::optional<QString> watchUrl) {
    const QString best = bestUrl.trimmed();
    const QString proxy = proxyUrl.trimmed();
    // Emptiness is checked on the trimmed texts. A non-empty proxy text never resolves to an empty
    // one, so the session always has both URLs.
    if (best.isEmpty() || proxy.isEmpty()) {
        return nullptr;
    }
    return std::make_shared<YoutubeSourceSession>(best, label, proxy, std::move(watchUrl));
}

std::shared_ptr<YoutubeSourceSession> YoutubeSourceSession::fromStoredSource(
    const YoutubeStoredSource& source, const QString& label) {
    // An already absolute stored proxy URL comes through resolveUrl unchanged.
    return std::make_shared<YoutubeSourceSession>(source.bestUrl, label, source.proxyUrl, source.watchUrl,
                                                  source.sourceType, source.fallbackUsed);
}

QString YoutubeSourceSession::toStoredUrl() const {
    // The keys are always written in this order. watch_url is written as null when absent, which
    // the parser reads back as an empty optional.
    const QString json = OrderedJsonObject()
                             .text("best_url", m_bestUrl)
                             .text("proxy_url", m_proxyUrl)
                             .text("active_url", m_activeUrl)
                             .text("source_type", youtubeSourceTypeName(m_sourceType))
                             .boolean("fallback_used", m_fallbackUsed)
                             .optionalText("watch_url", m_watchUrl)
                             .finish();
    // The URL-safe alphabet uses '-' and '_' and keeps '=' padding, so the text after the prefix
    // is plain ASCII.
    return kStoredPrefix.toString() +
           QString::fromLatin1(json.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<YoutubeStoredSource> YoutubeSourceSession::tryParseStoredUrl(const QString& text) {
    // The prefix match is case-sensitive.
    if (!text.startsWith(kStoredPrefix)) {
        return std::nullopt;
    }
    const QStringView encoded = QStringView(text).mid(kStoredPrefix.size());
    // toLatin1 would mangle non-ASCII characters, so they are rejected before decoding.
    for (const QChar c : encoded) {
        if (c.unicode() > 0x7F) {
            return std::nullopt;
        }
    }
    // With AbortOnBase64DecodingErrors, any character outside the alphabet yields a failed result
    // instead of skipped bytes.
    const auto bytes = QByteArray::fromBase64Encoding(
        encoded.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) {
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString json = utf8.decode(*bytes);
    // Stateless decoding of the whole buffer; an invalid UTF-8 sequence sets hasError.
    if (utf8.hasError()) {
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    // Syntax errors, and top-level arrays or scalars, are rejected.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    MemberReader read{object};
    const QString bestUrl = read.text(QLatin1StringView("best_url")).value_or(QString());
    const QString proxyUrl = read.text(QLatin1StringView("proxy_url")).value_or(QString());
    const QString activeUrl = read.text(QLatin1StringView("active_url")).value_or(QString());
    // A missing source_type reads as "direct", and so does any name other than "proxy".
    const QString sourceName = read.text(QLatin1StringView("source_type")).value_or(QStringLiteral("direct"));
    const bool fallbackUsed = read.boolean(QLatin1StringView("fallback_used")).value_or(false);
    std::optional<QString> watchUrl = read.text(QLatin1StringView("watch_url"));
    // active_url must be present and non-empty but is not returned. A session rebuilt from this
    // source derives its active URL from sourceType, so a stored proxy state with fallback_used
    // true comes back on the proxy URL.
    if (!read.valid || bestUrl.isEmpty() || proxyUrl.isEmpty() || activeUrl.isEmpty()) {
        return std::nullopt;
    }
    const YoutubeSourceType sourceType =
        sourceName == QLatin1String("proxy") ? YoutubeSourceType::proxy : YoutubeSourceType::direct;
    return YoutubeStoredSource{bestUrl, proxyUrl, sourceType, fallbackUsed, std::move(watchUrl)};
}

bool YoutubeSourceSession::canFallback() const {
    // A fresh session on direct with a proxy URL answers true. After switchToProxy the type is
    // proxy, so each object switches at most once. A direct session restored with fallbackUsed
    // true also answers false.
    return m_sourceType == YoutubeSourceType::direct && !m_fallbackUsed && !m_proxyUrl.isEmpty();
}

bool YoutubeSourceSession::switchToProxy(const QString& stage, const QString& reason) {
    if (!canFallback()) {
        log(stage, QStringLiteral("fallback_skipped"), reason);
        return false;
    }
    // The state changes before logging, so the line shows source=proxy, fallbackUsed=true and the
    // proxy URL.
    m_sourceType = YoutubeSourceType::proxy;
    m_activeUrl = m_proxyUrl;
    m_fallbackUsed = true;
    log(stage, QStringLiteral("fallback"), reason);
    return true;
}

bool YoutubeSourceSession::shouldFallbackForDownloadError(const YoutubeHttpError& error) {
    // Any status of 400 or more switches whatever the kind, 403 for instance. A status below 400
    // falls through to the kind.
    if (error.statusCode && *error.statusCode >= 400) {
        return true;
    }
    using Kind = YoutubeHttpError::Kind;
    switch (error.kind) {
        case Kind::connectionTimeout:
        case Kind::sendTimeout:
        case Kind::receiveTimeout:
        case Kind::connectionError:
        // Timeouts, connection errors and unknown failures switch. A bad certificate, a bad
        // response without such a status, or a cancellation does not.
        case Kind::unknown:
            return true;
        case Kind::badCertificate:
        case Kind::badResponse:
        case Kind::cancelled:
            return false;
    }
    // Reached only by a value outside the listed enumerators.
    return false;
}

QString YoutubeSourceSession::describeHttpError(const YoutubeHttpError& error) {
    // A status code takes precedence even below 400: 302 gives "HTTP 302".
    if (error.statusCode) {
        return QStringLiteral("HTTP ") + QString::number(*error.statusCode);
    }
    using Kind = YoutubeHttpError::Kind;
    switch (error.kind) {
        case Kind::connectionTimeout:
            return QStringLiteral("connection_timeout");
        case Kind::sendTimeout:
            return QStringLiteral("send_timeout");
        case Kind::receiveTimeout:
            return QStringLiteral("receive_timeout");
        case Kind::badCertificate:
            return QStringLiteral("bad_certificate");
        case Kind::badResponse:
            return QStringLiteral("bad_response");
        case Kind::cancelled:
            return QStringLiteral("cancelled");
        case Kind::connectionError:
            return QStringLiteral("connection_error");
        case Kind::unknown:
            break;
    }
    // Only the unknown kind reaches this point. It uses the client's message, or "unknown_error"
    // when that is empty.
    return error.message.isEmpty() ? QStringLiteral("unknown_error") : error.message;
}

void YoutubeSourceSession::logAttempt(const QString& stage) const {
    log(stage, QStringLiteral("attempt"));
}

void YoutubeSourceSession::logSuccess(const QString& stage) const {
    log(stage, QStringLiteral("success"));
}

void YoutubeSourceSession::logFailure(const QString& stage, const QString& reason) const {
    log(stage, QStringLiteral("failure"), reason);
}

void YoutubeSourceSession::log(const QString& stage, const QString& event, const QString& reason) const {
    QString line = QStringLiteral("[YouTube][") + stage + QStringLiteral("][") + event +
                   QStringLiteral("] ") + QStringLiteral("label=") + m_label + QStringLiteral(" source=") +
                   youtubeSourceTypeName(m_sourceType) + QStringLiteral(" fallbackUsed=") +
                   boolText(m_fallbackUsed) + QStringLiteral(" url=") + describeUrl(m_activeUrl);
    // An empty reason, as from logAttempt and logSuccess, leaves the reason field out.
    if (!reason.isEmpty()) {
        line += QStringLiteral(" reason=") + reason;
    }
    Logger::out(line);
}
