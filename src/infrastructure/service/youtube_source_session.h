#pragma once

#include <QString>
#include <memory>
#include <optional>

// Which of the two URLs of a YouTube item is in use.
enum class YoutubeSourceType { direct, proxy };

QString youtubeSourceTypeName(YoutubeSourceType type);

// The decoded "youtube_fallback:" form of a download record's url.
struct YoutubeStoredSource {
    QString bestUrl;
    QString proxyUrl;
    YoutubeSourceType sourceType = YoutubeSourceType::direct;
    bool fallbackUsed = false;
    std::optional<QString> watchUrl;

    bool operator==(const YoutubeStoredSource&) const = default;
};

// What the fallback decision needs to know of a failed HTTP transfer. The download engine
// fills it from its HTTP client's error.
struct YoutubeHttpError {
    enum class Kind {
        connectionTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        badResponse,
        cancelled,
        connectionError,
        unknown,
    };

    Kind kind = Kind::unknown;
    // Set when a response with a status code came back.
    std::optional<int> statusCode;
    // The client's own message; only the unknown kind uses it.
    QString message;
};

// The direct/proxy URL pair of one YouTube item, with a single one-way switch from the
// direct URL to the proxy when the direct one fails. One object per item, shared by the
// preview player and the download that starts from it; not thread-safe (UI loop only).
class YoutubeSourceSession {
public:
    static constexpr QStringView kStoredPrefix = u"youtube_fallback:";

    // Trims both URLs and makes a relative proxy URL absolute against the API base URL.
    YoutubeSourceSession(const QString& bestUrl, const QString& label, const QString& proxyUrl,
                         std::optional<QString> watchUrl,
                         YoutubeSourceType initialSourceType = YoutubeSourceType::direct,
                         bool fallbackUsed = false);
    YoutubeSourceSession(const YoutubeSourceSession&) = delete;
    YoutubeSourceSession& operator=(const YoutubeSourceSession&) = delete;

    // A fresh direct session, or null when either URL is empty after trimming (a null
    // QString counts as empty).
    static std::shared_ptr<YoutubeSourceSession> maybeCreate(const QString& bestUrl, const QString& label,
                                                             const QString& proxyUrl,
                                                             std::optional<QString> watchUrl);
    // A session in the stored state; the active URL follows from the stored source type.
    static std::shared_ptr<YoutubeSourceSession> fromStoredSource(const YoutubeStoredSource& source,
                                                                  const QString& label);
    // Absent for anything that is not a well-formed stored form.
    static std::optional<YoutubeStoredSource> tryParseStoredUrl(const QString& text);

    QString toStoredUrl() const;

    const QString& bestUrl() const { return m_bestUrl; }
    const QString& proxyUrl() const { return m_proxyUrl; }
    const std::optional<QString>& watchUrl() const { return m_watchUrl; }
    const QString& label() const { return m_label; }
    YoutubeSourceType sourceType() const { return m_sourceType; }
    bool fallbackUsed() const { return m_fallbackUsed; }
    const QString& activeUrl() const { return m_activeUrl; }

    bool canFallback() const;
    // Makes the one switch to the proxy when canFallback(); answers whether it did.
    bool switchToProxy(const QString& stage, const QString& reason);

    static bool shouldFallbackForDownloadError(const YoutubeHttpError& error);
    static QString describeHttpError(const YoutubeHttpError& error);

    void logAttempt(const QString& stage) const;
    void logSuccess(const QString& stage) const;
    void logFailure(const QString& stage, const QString& reason) const;

private:
    void log(const QString& stage, const QString& event, const QString& reason = {}) const;

    QString m_bestUrl;
    QString m_proxyUrl;
    std::optional<QString> m_watchUrl;
    QString m_label;
    YoutubeSourceType m_sourceType;
    bool m_fallbackUsed;
    QString m_activeUrl;
};
