/*
 * Tests the interceptor that adds request signature headers. It checks which URL paths get signed,
 * how a path and query become canonical text, and that the HMAC-SHA256 hex signature matches fixed
 * vectors. It also checks the full set of headers produced for a request. init sets a known secret
 * in AppConfig before every test, and cleanup clears the clock override and the config. The
 * end-to-end tests run in a TestEnvironment whose preferences count writes and can be told to fail
 * reads or writes, which shows when the install id is read, created and stored.
 */
#include <QCoroTask>
#include <QTest>

#include "infrastructure/env/app_config.h"
#include "infrastructure/network/request_signature_interceptor.h"
#include "platform/core/app_exception.h"
#include "platform/core/clock.h"
#include "platform/core/crypto.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/test_environment.h"
#include "support/wait_for_task.h"

using Interceptor = RequestSignatureInterceptor;

namespace {
// Returns the value of the first header whose name matches exactly, or an empty array when none
// does, so a missing header compares equal to an empty value.
QByteArray header(const Interceptor::HeaderList& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// Runs signatureHeaders to completion with TestTasks::waitFor, so tests read the headers directly;
// an exception thrown by the task reaches the caller, which the QVERIFY_THROWS_EXCEPTION checks
// rely on.
Interceptor::HeaderList sign(Interceptor& interceptor, const QByteArray& method, const QString& url) {
    return TestTasks::waitFor(interceptor.signatureHeaders(method, QUrl(url)));
}
}  // namespace

class RequestSignatureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Resetting before setting the secret keeps values left by another test from carrying
        // over; tests that need a different secret set it again after this.
        AppConfig::reset();
        AppConfig::setRequestSignatureSecret(QStringLiteral("s3cr3t-key"));
    }
    void cleanup() {
        // Clearing the override after each test keeps the fixed timestamp of
        // signsWithTrimmedSecretAndStoredInstallId out of later tests.
        Clock::setOverride({});
        AppConfig::reset();
    }

    void pathRules_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<QString>("canonical");
        // Each row gives a URL, whether shouldSign accepts it, and the path-plus-query text that
        // canonicalPath builds for it.
        auto row = [](const char* name, const char* url, bool sign, const char* canonical) {
            QTest::newRow(name) << QString::fromUtf8(url) << sign << QString::fromUtf8(canonical);
        };
        row("api child", "https://h/api/x", true, "/api/x");
        row("api child, trailing slash", "https://h/api/x/", true, "/api/x");
        // Only one trailing slash is removed, so "/api/x//" becomes "/api/x/" and not "/api/x".
        row("two trailing slashes keep one", "https://h/api/x//", true, "/api/x/");
        // The bare "/api" prefix is not signed but its children are; "/api/auth" is signed only on
        // its own, and the signature-toggle path is unsigned on its own while its children are
        // signed.
        row("api alone", "https://h/api", false, "/api");
        row("api with slash", "https://h/api/", false, "/api");
        row("auth alone", "https://h/api/auth", true, "/api/auth");
        row("auth with slash", "https://h/api/auth/", true, "/api/auth");
        row("auth child", "https://h/api/auth/login", false, "/api/auth/login");
        row("toggle", "https://h/api/debug/signature-toggle", false, "/api/debug/signature-toggle");
        row("toggle with slash", "https://h/api/debug/signature-toggle/", false,
            "/api/debug/signature-toggle");
        row("toggle child", "https://h/api/debug/signature-toggle/x", true, "/api/debug/signature-toggle/x");
        // Matching is case sensitive, so "/API/x" falls outside the signed prefix.
        row("case sensitive", "https://h/API/x", false, "/API/x");
        row("outside api", "https://h/downloader", false, "/downloader");
        // A URL with no path canonicalizes to "/", the same as normalizePath's empty case.
        row("empty path", "https://h", false, "/");
        // The query keeps its written order and is not sorted; a slash before it is still dropped,
        // and an empty query leaves no "?".
        row("query kept as written", "https://h/api/x?a=1&b=2", true, "/api/x?a=1&b=2");
        row("query after slash", "https://h/api/x/?b=2&a=1", true, "/api/x?b=2&a=1");
        row("empty query", "https://h/api/x?", true, "/api/x");
        // Percent-encoding stays as written in the canonical form.
        row("encoded path", "https://h/api/a%20b", true, "/api/a%20b");
    }
    void pathRules() {
        QFETCH(QString, url);
        QFETCH(bool, isSigned);
        QFETCH(QString, canonical);
        // Both functions are checked on every row, so canonical text is defined even for URLs that
        // are not signed.
        QCOMPARE(Interceptor::shouldSign(QUrl(url)), isSigned);
        QCOMPARE(Interceptor::canonicalPath(QUrl(url)), canonical);
    }

    void normalizePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("normalized");
        // normalizePath maps an empty path to "/", keeps "/" and one-character paths, and strips
        // exactly one trailing slash.
        QTest::newRow("empty") << ""
                               << "/";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("one character") << "a"
                                       << "a";
        QTest::newRow("trailing slash") << "/a/"
                                        << "/a";
        QTest::newRow("two trailing slashes") << "/a//"
                                              << "/a/";
        QTest::newRow("plain") << "/a/b"
                               << "/a/b";
    }
    void normalizePath() {
        QFETCH(QString, path);
        QFETCH(QString, normalized);
        QCOMPARE(Interceptor::normalizePath(path), normalized);
    }

    // The five parts are joined with "|" in the order method, path, install id, timestamp, nonce;
    // the method is upper-cased, so "post" becomes "POST".
    void canonicalTextUpperCasesTheMethod() {
        QCOMPARE(Interceptor::canonicalText("post", QStringLiteral("/api/x?a=1"), QStringLiteral("id"),
                                            QStringLiteral("12"), QStringLiteral("n")),
                 QStringLiteral("POST|/api/x?a=1|id|12|n"));
    }

    // Expected values computed with Python's hmac module, not with this code.
    void signatureMatchesIndependentVectors_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii")
            << "s3cr3t-key"
            << "POST|/api/downloader?a=1&b=2|0f8fad5b-d9cb-469f-a165-70867728950e|1700000000123|"
               "7c9e6679-7425-40de-944b-e07fc1f90ae7"
            << "278bd64352a7bfb83baece9546cfd40c35a3bbb772d81178e6f6fa5357841dba";
        // The row name says this secret must be used as its UTF-8 bytes for the expected value to
        // match.
        QTest::newRow("utf-8 key") << QStringLiteral("ключ") << "GET|/api/x|id|1|n"
                                   << "cc14e8d9b2fff7c55b24679844fa1a69b43c2bb735991ae6035052069a27b0b6";
    }
    void signatureMatchesIndependentVectors() {
        QFETCH(QString, secret);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Interceptor::signature(secret, text), expected);
    }

    void signsWithTrimmedSecretAndStoredInstallId() {
        TestEnvironment env;
        // Storing an install id first makes the interceptor read it rather than create one, so the
        // write count below covers only this setup write.
        env.preferences().setValue(QString::fromLatin1(Interceptor::installIdKey),
                                   QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        // Surrounding spaces and the newline must be trimmed: the expected signature below is
        // computed with the bare secret.
        AppConfig::setRequestSignatureSecret(QStringLiteral("  s3cr3t-key \n"));
        // The fixed clock makes the timestamp header the milliseconds since the epoch,
        // 1700000000123, rather than seconds.
        Clock::setOverride([] { return QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC); });
        Interceptor interceptor;
        const auto headers = sign(interceptor, "post", QStringLiteral("https://h/api/downloader?a=1&b=2"));

        // The four headers come in a fixed order: install id, timestamp, nonce, signature.
        QCOMPARE(headers.size(), 4);
        QCOMPARE(headers[0].first, QByteArray("x-install-id"));
        QCOMPARE(headers[1].first, QByteArray("x-request-timestamp"));
        QCOMPARE(headers[2].first, QByteArray("x-request-nonce"));
        QCOMPARE(headers[3].first, QByteArray("x-request-signature"));
        QCOMPARE(header(headers, "x-install-id"), QByteArray("0f8fad5b-d9cb-469f-a165-70867728950e"));
        QCOMPARE(header(headers, "x-request-timestamp"), QByteArray("1700000000123"));
        const QByteArray nonce = header(headers, "x-request-nonce");
        // The nonce must be a lower-case version 4 UUID without braces: "4" starts the third group
        // and 8, 9, a or b starts the fourth.
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(QString::fromLatin1(nonce))
                    .hasMatch());
        // The canonical text is rebuilt by hand from the header values, so the signature is
        // checked against Crypto::hmacSha256Hex and not against canonicalText.
        const QString text = QStringLiteral(
                                 "POST|/api/downloader?a=1&b=2|0f8fad5b-d9cb-469f-a165-70867728950e|"
                                 "1700000000123|") +
                             QString::fromLatin1(nonce);
        QCOMPARE(header(headers, "x-request-signature"),
                 Crypto::hmacSha256Hex("s3cr3t-key", text.toUtf8()).toLatin1());
        // Signing with an existing install id must not write preferences again.
        QCOMPARE(env.preferences().writeCount(), 1);  // only the value this test stored
    }

    void nonceIsFreshForEveryRequest() {
        TestEnvironment env;
        Interceptor interceptor;
        const auto first = sign(interceptor, "POST", QStringLiteral("https://h/api/x"));
        const auto second = sign(interceptor, "POST", QStringLiteral("https://h/api/x"));
        // One interceptor reuses the install id across requests while the nonce changes for each.
        QCOMPARE(header(first, "x-install-id"), header(second, "x-install-id"));
        QVERIFY(header(first, "x-request-nonce") != header(second, "x-request-nonce"));
    }

    void blankSecretSignsNothingAndNeverTouchesPreferences_data() {
        QTest::addColumn<QString>("secret");
        QTest::newRow("empty") << "";
        // A whitespace-only secret counts as blank because the secret is trimmed.
        QTest::newRow("blank") << " \t\n ";
    }
    void blankSecretSignsNothingAndNeverTouchesPreferences() {
        QFETCH(QString, secret);
        TestEnvironment env;
        // Since any read would throw, an empty result with no exception shows that a blank secret
        // returns before the install id is looked up.
        env.preferences().setFailReads(true);  // any read would throw
        AppConfig::setRequestSignatureSecret(secret);
        Interceptor interceptor;
        QVERIFY(sign(interceptor, "POST", QStringLiteral("https://h/api/x")).isEmpty());
        QCOMPARE(env.preferences().writeCount(), 0);
        QVERIFY(env.preferences().values().isEmpty());
    }

    void unsignedPathNeverTouchesPreferences() {
        TestEnvironment env;
        env.preferences().setFailReads(true);
        Interceptor interceptor;
        // A path that is not signed also returns no headers before preferences are touched.
        QVERIFY(sign(interceptor, "POST", QStringLiteral("https://h/downloader")).isEmpty());
        QCOMPARE(env.preferences().writeCount(), 0);
    }

    void newInstallIdIsStoredOnceAndSharedByConcurrentRequests_data() {
        QTest::addColumn<bool>("storedEmpty");
        QTest::newRow("absent") << false;
        // A stored empty string is handled like an absent value: a new id is created and written.
        QTest::newRow("stored but empty") << true;
    }
    void newInstallIdIsStoredOnceAndSharedByConcurrentRequests() {
        QFETCH(bool, storedEmpty);
        TestEnvironment env;
        const QString key = QString::fromLatin1(Interceptor::installIdKey);
        if (storedEmpty) {
            env.preferences().setValue(key, QString());
        }
        // Writes are counted from here, so the setup write in the "stored but empty" row is
        // excluded.
        const int writesBefore = env.preferences().writeCount();
        Interceptor interceptor;
        // Both requests start before either has its headers.
        auto first = interceptor.signatureHeaders("POST", QUrl(QStringLiteral("https://h/api/a")));
        // Both tasks exist before either is awaited; the single write and the equal ids show that
        // concurrent requests share one id creation.
        auto second = interceptor.signatureHeaders("POST", QUrl(QStringLiteral("https://h/api/b")));
        const auto a = TestTasks::waitFor(std::move(first));
        const auto b = TestTasks::waitFor(std::move(second));
        const QByteArray id = header(a, "x-install-id");
        QCOMPARE(header(b, "x-install-id"), id);
        QCOMPARE(env.preferences().writeCount() - writesBefore, 1);
        QCOMPARE(env.preferences().getString(key), std::optional(QString::fromLatin1(id)));
        // Thirty-six characters with '4' at index 14 is the hyphenated text form of a version 4
        // UUID.
        QCOMPARE(id.size(), 36);
        QCOMPARE(id.at(14), '4');
    }

    void failedInstallIdLoadStaysFailed() {
        TestEnvironment env;
        // With writes failing, storing a newly created install id throws an AppException.
        env.preferences().setFailWrites(true);
        Interceptor interceptor;
        QVERIFY_THROWS_EXCEPTION(AppException, sign(interceptor, "POST", QStringLiteral("https://h/api/x")));
        // Once writes work again, the same interceptor still throws and nothing is written, so a
        // failed install id load is kept and not retried.
        env.preferences().setFailWrites(false);
        QVERIFY_THROWS_EXCEPTION(AppException, sign(interceptor, "POST", QStringLiteral("https://h/api/x")));
        QCOMPARE(env.preferences().writeCount(), 0);
    }
};

QTEST_GUILESS_MAIN(RequestSignatureTest)
#include "tst_request_signature.moc"
