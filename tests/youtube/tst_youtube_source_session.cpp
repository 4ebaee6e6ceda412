/*
 * Unit tests for YoutubeSourceSession, which holds a direct stream URL plus a proxy URL and
 * switches once from the first to the second. The tests cover creation from raw URLs, resolving
 * the proxy URL against the configured API base, and the "youtube_fallback:" stored form: its
 * exact text, round trips and rejection of malformed input. They also cover the log lines each
 * step writes and how an HTTP error maps to a fallback decision and a reason. QtTest runs init
 * before and cleanup after each test function, so every test starts from the same API base and
 * logging state.
 */
#include <QTest>

#include "infrastructure/env/app_config.h"
#include "infrastructure/service/youtube_source_session.h"
#include "support/log_capture.h"

namespace {
// Direct stream URL with a query; tests compare against it after maybeCreate trims its input.
const QString kBest = QStringLiteral("https://rr1.example.com/videoplayback?id=7&sig=x");
// Absolute proxy URL, so resolving it against the API base leaves it unchanged.
const QString kProxy = QStringLiteral("https://api.example.com/api/youtube/stream?id=7");
const QString kWatch = QStringLiteral("https://www.youtube.com/watch?v=ab");

// JSON written with single quotes for readability.
QString stored(QByteArray json) {
    // Quotes are swapped only here, so a row cannot contain a literal single quote inside a JSON
    // string.
    json.replace('\'', '"');
    return QStringLiteral("youtube_fallback:") +
           QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding));
}

using Kind = YoutubeHttpError::Kind;
}  // namespace

class YoutubeSourceSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts from this base unless it sets its own. Console output is switched off, but
    // LogCapture still receives the lines in the logging tests.
    void init() {
        AppConfig::setBaseUrl(QStringLiteral("https://api.example.com/api/v1"));
        Logger::setConsoleEnabled(false);
    }
    // Restores the global config and console logging so later tests and other suites don't inherit
    // this state.
    void cleanup() {
        AppConfig::reset();
        Logger::setConsoleEnabled(true);
    }

    // maybeCreate needs a best URL and a proxy URL that are both non-blank after trimming. The
    // "both" row pads best with spaces and still expects bestUrl to equal kBest, which shows the
    // value is trimmed before it is stored.
    void maybeCreateNeedsBothUrls_data() {
        QTest::addColumn<QString>("best");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<bool>("created");
        QTest::newRow("both") << QStringLiteral("  ") + kBest + QStringLiteral(" ") << kProxy << true;
        QTest::newRow("best of spaces") << QStringLiteral("   ") << kProxy << false;
        QTest::newRow("absent proxy") << kBest << QString() << false;
        QTest::newRow("proxy of spaces") << kBest << QStringLiteral(" \t") << false;
    }
    void maybeCreateNeedsBothUrls() {
        QFETCH(QString, best);
        QFETCH(QString, proxy);
        QFETCH(bool, created);
        const auto session =
            YoutubeSourceSession::maybeCreate(best, QStringLiteral("data:1"), proxy, std::nullopt);
        // A null result is how maybeCreate reports missing input; no exception or error value is
        // checked.
        QCOMPARE(session != nullptr, created);
        if (session) {
            QCOMPARE(session->bestUrl(), kBest);
            QCOMPARE(session->activeUrl(), kBest);
            QCOMPARE(session->sourceType(), YoutubeSourceType::direct);
            // A new session starts on the direct URL, has not fallen back, and can fall back
            // because a proxy is present.
            QVERIFY(!session->fallbackUsed());
            QVERIFY(session->canFallback());
        }
    }

    // The base is treated as a directory. With base /api/v1, "youtube/stream" becomes
    // /api/v1/youtube/stream, not /api/youtube/stream, and "../up" climbs one level from /api/v1/
    // to /api/up.
    void proxyUrlIsResolvedAgainstTheApiBase_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("resolved");
        const QString base = QStringLiteral("https://api.example.com/api/v1");
        QTest::newRow("leading slash replaces the path")
            << base << QStringLiteral("/youtube/stream?id=1")
            << QStringLiteral("https://api.example.com/youtube/stream?id=1");
        QTest::newRow("relative lands under the path")
            << base << QStringLiteral("youtube/stream?id=1")
            << QStringLiteral("https://api.example.com/api/v1/youtube/stream?id=1");
        QTest::newRow("base with trailing slash")
            << QStringLiteral("https://api.example.com/api/") << QStringLiteral("stream")
            << QStringLiteral("https://api.example.com/api/stream");
        QTest::newRow("dot segments")
            << base << QStringLiteral("../up") << QStringLiteral("https://api.example.com/api/up");
        QTest::newRow("trimmed first")
            << base << QStringLiteral("  /s  ") << QStringLiteral("https://api.example.com/s");
        QTest::newRow("absolute kept") << base << QStringLiteral("http://cdn.example.net:8080/x?y=1")
                                       << QStringLiteral("http://cdn.example.net:8080/x?y=1");
        // Text that does not parse as a URL is returned unchanged, not dropped.
        QTest::newRow("unresolvable kept as given")
            << base << QStringLiteral("http://[::1") << QStringLiteral("http://[::1");
        QTest::newRow("empty stays empty") << base << QString() << QString();
    }
    // Uses the constructor directly, so input that maybeCreate would reject (an empty proxy) still
    // yields a session. canFallback then follows only from whether the resolved proxy is empty.
    void proxyUrlIsResolvedAgainstTheApiBase() {
        QFETCH(QString, base);
        QFETCH(QString, proxy);
        QFETCH(QString, resolved);
        AppConfig::setBaseUrl(base);
        const YoutubeSourceSession session(kBest, QStringLiteral("x"), proxy, std::nullopt);
        QCOMPARE(session.proxyUrl(), resolved);
        QCOMPARE(session.canFallback(), !resolved.isEmpty());
    }

    // Pins the exact stored text, so renaming a key, reordering fields or changing how the JSON is
    // written breaks this test even when round trips still pass.
    void storedFormHasItsExactText() {
        const auto session =
            YoutubeSourceSession::maybeCreate(kBest, QStringLiteral("data:7"), kProxy, std::nullopt);
        QCOMPARE(session->toStoredUrl(),
                 QStringLiteral("youtube_fallback:"
                                "eyJiZXN0X3VybCI6Imh0dHBzOi8vcnIxLmV4YW1wbGUuY29tL3ZpZGVvcGxheWJhY2s_"
                                "aWQ9NyZzaWc9eCIsInByb3h5X3VybCI6"
                                "Imh0dHBzOi8vYXBpLmV4YW1wbGUuY29tL2FwaS95b3V0dWJlL3N0cmVhbT9pZD03IiwiYWN0aXZl"
                                "X3VybCI6Imh0dHBzOi8vcnIx"
                                "LmV4YW1wbGUuY29tL3ZpZGVvcGxheWJhY2s_"
                                "aWQ9NyZzaWc9eCIsInNvdXJjZV90eXBlIjoiZGlyZWN0IiwiZmFsbGJhY2tfdXNl"
                                "ZCI6ZmFsc2UsIndhdGNoX3VybCI6bnVsbH0="));
    }

    // Covers both source types, with and without a watch URL. The last row puts a quote,
    // backslash, newline, accented letter and emoji into the watch URL to exercise JSON escaping
    // and UTF-8.
    void storedFormRoundTrips_data() {
        QTest::addColumn<bool>("switched");
        QTest::addColumn<std::optional<QString>>("watch");
        QTest::newRow("direct, no watch url") << false << std::optional<QString>();
        QTest::newRow("direct, watch url") << false << std::optional<QString>(kWatch);
        QTest::newRow("switched, no watch url") << true << std::optional<QString>();
        QTest::newRow("switched, watch url with text to escape")
            << true << std::optional<QString>(QStringLiteral("https://x.example/\"é\\\n😀"));
    }
    void storedFormRoundTrips() {
        QFETCH(bool, switched);
        QFETCH(std::optional<QString>, watch);
        const auto session =
            YoutubeSourceSession::maybeCreate(kBest, QStringLiteral("data:7"), kProxy, watch);
        if (switched) {
            // switchToProxy succeeds here because a fresh session has not fallen back yet.
            QVERIFY(session->switchToProxy(QStringLiteral("playback"), QStringLiteral("HTTP 403")));
        }
        const auto source = YoutubeSourceSession::tryParseStoredUrl(session->toStoredUrl());
        QVERIFY(source.has_value());
        const YoutubeSourceType type = switched ? YoutubeSourceType::proxy : YoutubeSourceType::direct;
        // The parsed record must carry the source type and fallback flag from the session. A
        // switched session reads back as proxy with fallbackUsed true.
        QCOMPARE(*source, (YoutubeStoredSource{kBest, kProxy, type, switched, watch}));

        const auto restored =
            YoutubeSourceSession::fromStoredSource(*source, QStringLiteral("1717000000000"));
        QCOMPARE(restored->label(), QStringLiteral("1717000000000"));
        QCOMPARE(restored->activeUrl(), switched ? kProxy : kBest);
        // A session restored after a switch cannot fall back again, so the one-switch rule
        // survives storage.
        QCOMPARE(restored->canFallback(), !switched);
        // Writing the restored session again must give the same text, so storage is stable across
        // repeated saves.
        QCOMPARE(restored->toStoredUrl(), session->toStoredUrl());
    }

    // active_url must be present to parse (see the "no active_url" row below), yet its value is
    // ignored. An unknown source_type string is read as direct, and missing fallback_used and
    // watch_url read as false and empty.
    void storedActiveUrlIsNotTrusted() {
        // The active URL follows from the source type, whatever the stored one says.
        const auto source = YoutubeSourceSession::tryParseStoredUrl(
            stored("{'best_url':'https://b/1','proxy_url':'https://p/1','active_url':'https://elsewhere/',"
                   "'source_type':'sideways'}"));
        QVERIFY(source.has_value());
        QCOMPARE(source->sourceType, YoutubeSourceType::direct);  // unknown name reads as direct
        QVERIFY(!source->fallbackUsed);
        QVERIFY(!source->watchUrl.has_value());
        QCOMPARE(YoutubeSourceSession::fromStoredSource(*source, QString())->activeUrl(),
                 QStringLiteral("https://b/1"));
    }

    void malformedStoredFormsReadAsAbsent_data() {
        QTest::addColumn<QString>("text");
        // A valid stored form with every field filled, used to build the truncated rows.
        const QString valid =
            YoutubeSourceSession::maybeCreate(kBest, QStringLiteral("x"), kProxy, kWatch)->toStoredUrl();
        QTest::newRow("no prefix") << kBest;
        QTest::newRow("prefix only") << QStringLiteral("youtube_fallback:");
        // Cuts the text just past its middle, which breaks the base64 or the JSON inside it.
        QTest::newRow("cut in the middle") << valid.left(valid.size() / 2 + 1);
        QTest::newRow("cut one character short") << valid.chopped(1);
        QTest::newRow("not base64") << QStringLiteral("youtube_fallback:@@@@");
        QTest::newRow("non-ASCII in the base64 text") << QStringLiteral("youtube_fallback:ééé=");
        QTest::newRow("bad UTF-8") << stored(
            "{'best_url':'https://b/\xff','proxy_url':'https://p/1','active_url':'https://b/1'}");
        QTest::newRow("not JSON") << stored("best_url=https://b/1");
        QTest::newRow("trailing text after JSON")
            << stored("{'best_url':'https://b/1','proxy_url':'https://p/1','active_url':'https://b/1'} x");
        QTest::newRow("JSON array") << stored("['https://b/1']");
        QTest::newRow("no active_url") << stored("{'best_url':'https://b/1','proxy_url':'https://p/1'}");
        QTest::newRow("empty best_url")
            << stored("{'best_url':'','proxy_url':'https://p/1','active_url':'https://p/1'}");
        QTest::newRow("null proxy_url")
            << stored("{'best_url':'https://b/1','proxy_url':null,'active_url':'https://b/1'}");
        QTest::newRow("best_url a number")
            << stored("{'best_url':7,'proxy_url':'https://p/1','active_url':'https://b/1'}");
        // A source_type of the wrong JSON type is rejected, while an unknown string is accepted as
        // direct; these are two different paths.
        QTest::newRow("source_type a number") << stored(
            "{'best_url':'https://b/1','proxy_url':'https://p/1','active_url':'https://b/"
            "1','source_type':1}");
        QTest::newRow("fallback_used a text") << stored(
            "{'best_url':'https://b/1','proxy_url':'https://p/1','active_url':'https://b/"
            "1','fallback_used':'yes'}");
        // Optional fields may be absent, but when present they must have the right JSON type, or
        // the whole form is rejected.
        QTest::newRow("watch_url an object") << stored(
            "{'best_url':'https://b/1','proxy_url':'https://p/1','active_url':'https://b/1','watch_url':{}}");
    }
    void malformedStoredFormsReadAsAbsent() {
        QFETCH(QString, text);
        QVERIFY(!YoutubeSourceSession::tryParseStoredUrl(text).has_value());
    }

    // After the first switch, a second call returns false and changes nothing. It is still logged,
    // as fallback_skipped, with its own reason.
    void switchHappensOnce() {
        LogCapture log;
        const auto session = YoutubeSourceSession::maybeCreate(
            QStringLiteral("https://rr1.example.com:8443/videoplayback?id=7&sig=secret#t"),
            QStringLiteral("carousel:42"), kProxy, std::nullopt);
        QVERIFY(session->switchToProxy(QStringLiteral("download"), QStringLiteral("HTTP 403")));
        QCOMPARE(session->sourceType(), YoutubeSourceType::proxy);
        QCOMPARE(session->activeUrl(), kProxy);
        QVERIFY(session->fallbackUsed());
        QVERIFY(!session->switchToProxy(QStringLiteral("download"), QStringLiteral("HTTP 500")));
        QCOMPARE(session->activeUrl(), kProxy);
        // Log lines follow the pattern [YouTube][stage][event] label source fallbackUsed url
        // reason. The logged URL is the active one with its query removed.
        QCOMPARE(log.lines(LogChannel::Stdout),
                 QStringList(
                     {QStringLiteral("[YouTube][download][fallback] label=carousel:42 source=proxy "
                                     "fallbackUsed=true url=https://api.example.com/api/youtube/stream "
                                     "reason=HTTP 403"),
                      QStringLiteral("[YouTube][download][fallback_skipped] label=carousel:42 source=proxy "
                                     "fallbackUsed=true url=https://api.example.com/api/youtube/stream "
                                     "reason=HTTP 500")}));
    }

    void logLinesHideQueryAndPort() {
        LogCapture log;
        const YoutubeSourceSession session(
            QStringLiteral("https://rr1.example.com:8443/videoplayback?id=7&sig=secret#t"),
            QStringLiteral("1717"), QString(), std::nullopt);
        QVERIFY(!session.canFallback());  // no proxy to switch to
        session.logAttempt(QStringLiteral("playback"));
        session.logSuccess(QStringLiteral("download"));
        session.logFailure(QStringLiteral("download"), QStringLiteral("connection_error"));
        // An empty reason omits the " reason=" part entirely, instead of writing an empty value.
        session.logFailure(QStringLiteral("download"), QString());
        const QString tail = QStringLiteral(
            "label=1717 source=direct fallbackUsed=false url=https://rr1.example.com/videoplayback");
        QCOMPARE(log.lines(LogChannel::Stdout),
                 QStringList({QStringLiteral("[YouTube][playback][attempt] ") + tail,
                              QStringLiteral("[YouTube][download][success] ") + tail,
                              QStringLiteral("[YouTube][download][failure] ") + tail +
                                  QStringLiteral(" reason=connection_error"),
                              QStringLiteral("[YouTube][download][failure] ") + tail}));
        // Every line goes to the stdout channel and none to the debug channel.
        QVERIFY(log.lines(LogChannel::Debug).isEmpty());
    }

    // A status code, when present, decides the reason text ("HTTP n") whatever the kind, and the
    // message is then ignored. 403 and 500 fall back, but 302 with badResponse does not, while 302
    // with receiveTimeout does. So the kind can still allow a fallback that the status alone would
    // refuse.
    void httpErrorsDecideTheFallback_data() {
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("reason");
        const std::optional<int> none;
        QTest::newRow("403") << std::optional(403) << Kind::badResponse << QStringLiteral("m") << true
                             << QStringLiteral("HTTP 403");
        QTest::newRow("500") << std::optional(500) << Kind::badResponse << QString() << true
                             << QStringLiteral("HTTP 500");
        QTest::newRow("302 bad response")
            << std::optional(302) << Kind::badResponse << QString() << false << QStringLiteral("HTTP 302");
        QTest::newRow("302 receive timeout")
            << std::optional(302) << Kind::receiveTimeout << QString() << true << QStringLiteral("HTTP 302");
        QTest::newRow("connection timeout")
            << none << Kind::connectionTimeout << QString() << true << QStringLiteral("connection_timeout");
        QTest::newRow("send timeout")
            << none << Kind::sendTimeout << QString() << true << QStringLiteral("send_timeout");
        QTest::newRow("receive timeout")
            << none << Kind::receiveTimeout << QString() << true << QStringLiteral("receive_timeout");
        QTest::newRow("connection error") << none << Kind::connectionError << QStringLiteral("refused")
                                          << true << QStringLiteral("connection_error");
        // With no status and kind unknown, the reason is the message. When the message is empty it
        // becomes "unknown_error".
        QTest::newRow("unknown with message") << none << Kind::unknown << QStringLiteral("socket closed")
                                              << true << QStringLiteral("socket closed");
        QTest::newRow("unknown without message")
            << none << Kind::unknown << QString() << true << QStringLiteral("unknown_error");
        // Cancellation, a bad certificate and a bad response without a status never fall back.
        QTest::newRow("cancelled") << none << Kind::cancelled << QString() << false
                                   << QStringLiteral("cancelled");
        QTest::newRow("bad certificate")
            << none << Kind::badCertificate << QString() << false << QStringLiteral("bad_certificate");
        QTest::newRow("bad response")
            << none << Kind::badResponse << QString() << false << QStringLiteral("bad_response");
    }
    void httpErrorsDecideTheFallback() {
        QFETCH(std::optional<int>, status);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        QFETCH(bool, fallback);
        QFETCH(QString, reason);
        const YoutubeHttpError error{kind, status, message};
        QCOMPARE(YoutubeSourceSession::shouldFallbackForDownloadError(error), fallback);
        QCOMPARE(YoutubeSourceSession::describeHttpError(error), reason);
    }
};

// Runs the suite without a GUI application object, which these tests don't need.
QTEST_GUILESS_MAIN(YoutubeSourceSessionTest)
#include "tst_youtube_source_session.moc"
