/*
 * Drives HttpClient against a local TestHttpServer whose routes are registered once in
 * initTestCase and shared by every test; some tests add or replace routes of their own. Most tests
 * build an HttpRequest and send it through run or the client's get and post. They block on the
 * coroutine with QCoro::waitFor, then check either the decoded HttpResponse or the HttpError with
 * its kind, status, URL, method and attached reply. The Step interceptor writes each hook call
 * into a shared list, so tests can compare the order in which the client invokes interceptors. A
 * few tests exercise HttpHeaders and HttpResponse directly, with no network.
 */
#include <QCoroTask>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"
#include "platform/network/http_client.h"
#include "support/test_http_server.h"
#include "support/test_tls.h"
#include "support/transport_failures.h"

using namespace std::chrono_literals;

namespace {
// Takes the request by value, so a caller passing its own request keeps it for comparisons
// afterwards. Blocks until the coroutine yields a result.
HttpResult run(HttpClient& client, HttpRequest request) {
    return QCoro::waitFor(client.send(std::move(request)));
}

// Client options with only a base URL and default headers set. Every other option keeps its
// default.
HttpOptions withBase(const QString& baseUrl, HttpHeaders headers = {}) {
    HttpOptions options;
    options.baseUrl = baseUrl;
    options.headers = std::move(headers);
    return options;
}

// The whole-transfer limit defaults to 120 000 ms. Only callers that pass their own value rely on
// a short one.
HttpTimeouts limits(HttpTimeouts::Duration connect, HttpTimeouts::Duration send,
                    HttpTimeouts::Duration receive,
                    HttpTimeouts::Duration transfer = std::chrono::milliseconds(120'000)) {
    HttpTimeouts timeouts;
    timeouts.connect = connect;
    timeouts.send = send;
    timeouts.receive = receive;
    timeouts.transfer = transfer;
    return timeouts;
}

// A request step for the tests: may wait, set a header, fail or throw, and records what
// it saw.
class Step : public HttpInterceptor {
public:
    // Pass forwards the request, Fail returns an HttpError of kind Unknown, and Throw raises an
    // AppException inside the coroutine.
    enum class Mode { Pass, Fail, Throw };
    Step(QStringList* trail, QString name, Mode mode = Mode::Pass)
        : m_trail(trail), m_name(std::move(name)), m_mode(mode) {}

    // How long onRequest sleeps before doing anything else. Zero skips the sleep.
    std::chrono::milliseconds delay{0};
    QByteArray watchHeader;
    QByteArray seenValue;  // value of `watchHeader` when the request reached this step
    // Header set on the request before it is passed on. An empty name leaves the request
    // unchanged.
    QByteArray setHeader;
    QByteArray setValue;

    // Records the call, waits, then reads the watched header, so seenValue shows the request as
    // earlier steps left it, before this step's own setHeader applies. Fail and Throw come after
    // the read, so the trail and seenValue are filled even for refused requests.
    QCoro::Task<std::expected<HttpRequest, HttpError>> onRequest(HttpRequest request) override {
        m_trail->append(m_name + ":request");
        if (delay.count() > 0) {
            co_await QCoro::sleepFor(delay);
        }
        seenValue = request.headers.value(watchHeader);
        if (m_mode == Mode::Fail) {
            co_return std::unexpected(
                HttpError(HttpErrorKind::Unknown, QStringLiteral("refused by ") + m_name));
        }
        if (m_mode == Mode::Throw) {
            throw AppException(QStringLiteral("boom"));
        }
        if (!setHeader.isEmpty()) {
            request.headers.set(setHeader, setValue);
        }
        co_return request;
    }
    // Appends, for example, "first:response 200". Tests compare the whole list to check hook
    // order.
    void onResponse(const HttpRequest&, const HttpResponse& response) override {
        m_trail->append(m_name + ":response " + QString::number(response.statusCode));
    }
    // Appends the kind's name, e.g. "logger:error unknown", also for steps whose onRequest never
    // ran.
    void onError(const HttpRequest&, const HttpError& error) override {
        m_trail->append(m_name + ":error " + httpErrorKindName(error.kind));
    }

private:
    // Not owned. The list lives in the test function and must outlive any client using this step.
    QStringList* m_trail;
    QString m_name;
    Mode m_mode;
};
}  // namespace

class HttpClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The server is started once. Every test relies on these routes: JSON at /ok, error statuses
    // with JSON and text bodies, routes for no reply, a stalled body and a dropped connection, and
    // /echo, which reports what it received.
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        QVERIFY(m_server.listen());
        m_server.routeResponse("GET", "/ok", TestHttpResponse::json("{\"value\":1}"));
        m_server.routeResponse("GET", "/missing",
                               TestHttpResponse::json("{\"message\":\"no such video\"}", 404));
        m_server.routeResponse("GET", "/broken", TestHttpResponse::text("boom", 500));
        TestHttpResponse silent;
        // A delay of -1 on a route matching any method. The no-reply rows expect this route to end
        // in a receive timeout, not a reply.
        silent.delayMs = -1;
        m_server.routeResponse("*", "/silent", silent);
        TestHttpResponse stall = TestHttpResponse::text(QByteArray(1000, 'x'));
        // Only the first 10 of the 1000 bytes are expected before the stall, so the timeout
        // strikes mid-body.
        stall.stallAfterBytes = 10;
        m_server.routeResponse("GET", "/stall", stall);
        TestHttpResponse hangUp;
        hangUp.closeWithoutReply = true;
        m_server.routeResponse("GET", "/hang-up", hangUp);
        // Returns method, path, query, content type and body as compact JSON, letting tests check
        // what actually went out.
        m_server.route("*", "/echo", [](const TestHttpRequest& request) {
            QJsonObject echo{{"method", QString::fromLatin1(request.method)},
                             {"path", request.path},
                             {"query", request.query},
                             {"type", QString::fromLatin1(request.header("content-type"))},
                             {"body", QString::fromUtf8(request.body)}};
            return TestHttpResponse::json(QJsonDocument(echo).toJson(QJsonDocument::Compact));
        });
    }

    // Each row gives a setup string, the expected kind and the status. The status is 0 for
    // failures where no HTTP reply arrived.
    void errorKinds_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<HttpErrorKind>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("refused port") << "refused" << HttpErrorKind::ConnectionError << 0;
        QTest::newRow("connect stalls") << "connect-stall" << HttpErrorKind::ConnectionTimeout << 0;
        QTest::newRow("upload stalls") << "send-stall" << HttpErrorKind::SendTimeout << 0;
        QTest::newRow("no reply") << "/silent" << HttpErrorKind::ReceiveTimeout << 0;
        QTest::newRow("reply stalls mid-body") << "/stall" << HttpErrorKind::ReceiveTimeout << 0;
        QTest::newRow("idle guard alone") << "idle:/silent" << HttpErrorKind::ReceiveTimeout << 0;
        QTest::newRow("closed without reply") << "/hang-up" << HttpErrorKind::ConnectionError << 0;
        QTest::newRow("404 with JSON") << "/missing" << HttpErrorKind::BadResponse << 404;
        QTest::newRow("500 with text") << "/broken" << HttpErrorKind::BadResponse << 500;
        QTest::newRow("TLS to a plain port") << "tls-plain" << HttpErrorKind::ConnectionError << 0;
        QTest::newRow("self-signed certificate") << "self-signed" << HttpErrorKind::BadCertificate << 0;
    }

    void errorKinds() {
        QFETCH(QString, setup);
        QFETCH(HttpErrorKind, kind);
        QFETCH(int, status);

        // Generous 5 s limits on every phase, so only a limit a row shortens can fire.
        HttpOptions options;
        options.timeouts = limits(5s, 5s, 5s);
        HttpRequest request;
        // By default the setup string is a path on the shared server. The branches below replace
        // it where the setup is not a path.
        request.path = m_server.url(setup);
        // The second server and the temporary directory are declared here so they outlive the
        // request sent below.
        TestHttpServer other;
        QTemporaryDir dir;
        // The helper returns a value only for transport setups it knows. For those, the value must
        // be true, and the branches below are skipped.
        if (const std::optional<bool> ready = setUpTransportFailure(setup, other, options, request)) {
            QVERIFY(*ready);
        } else if (setup == "/silent" || setup == "/stall") {
            // A 300 ms receive limit makes the silent and stalled routes fail quickly instead of
            // after 5 s.
            options.timeouts.receive = 300ms;
        } else if (setup.startsWith("idle:")) {
            // Every phase limit is zero and only the 300 ms transfer limit is set, so the receive
            // timeout must come from that limit alone. mid(5) strips the five characters of
            // "idle:", leaving "/silent".
            options.timeouts = limits({}, {}, {}, 300ms);
            request.path = m_server.url(setup.mid(5));
        } else if (setup == "tls-plain") {
            // Speaks TLS to the plain HTTP port. The row expects a connection error here, not a
            // certificate error.
            request.path = QStringLiteral("https://127.0.0.1:%1/ok").arg(m_server.port());
        } else if (setup == "self-signed") {
            // Certificate files are created in the temporary directory. When openssl can't make
            // them, the row is skipped.
            const auto tls = TestTls::make(dir.path());
            if (!tls) {
                QSKIP("openssl could not make a certificate");
            }
            other.setTlsConfiguration(tls->server);
            QVERIFY(other.listen());
            request.path = other.url("/ok");
        }
        HttpClient client(options);
        const HttpResult result = run(client, request);

        // Every row must fail, and the error must name the request's own URL and method.
        QVERIFY(!result);
        const HttpError& error = result.error();
        QCOMPARE(httpErrorKindName(error.kind), httpErrorKindName(kind));
        QCOMPARE(error.statusCode(), status);
        QVERIFY(!error.message.isEmpty());
        QCOMPARE(error.url, request.uri());
        QCOMPARE(error.method, request.method);
        // Only BadResponse errors carry the reply. Transport failures have none.
        QCOMPARE(error.response.has_value(), kind == HttpErrorKind::BadResponse);
        if (status == 404) {
            QVERIFY(error.response->isJson());
            QCOMPARE(error.response->json.toObject().value("message").toString(),
                     QStringLiteral("no such video"));
        } else if (status == 500) {
            QVERIFY(!error.response->isJson());
            QCOMPARE(error.response->text(), QStringLiteral("boom"));
        }
    }

    // Decoding follows the reply's declared type. The same JSON-looking text, served as text, is
    // left undecoded and read through dataText.
    void successReplyIsDecoded() {
        HttpClient client;
        const HttpResult json = QCoro::waitFor(client.get(m_server.url("/ok")));
        QVERIFY(json);
        QCOMPARE(json->statusCode, 200);
        QCOMPARE(json->json.toObject().value("value").toInt(), 1);

        m_server.routeResponse("GET", "/text", TestHttpResponse::text("{\"looks\":\"like json\"}"));
        const HttpResult text = QCoro::waitFor(client.get(m_server.url("/text")));
        QVERIFY(text);
        QVERIFY(!text->isJson());  // the reply did not say JSON
        const QString body = QStringLiteral("{\"looks\":\"like json\"}");
        QCOMPARE(text->dataText(), body);
    }

    // A reply kept in memory may be bounded: one past the limit fails as a bad response,
    // whether its length is announced or it only keeps coming (chunked).
    void replyLargerThanItsLimitFails_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("fits");
        QTest::newRow("announced, too large") << false << qint64(4095) << false;
        QTest::newRow("chunked, too large") << true << qint64(4095) << false;
        QTest::newRow("announced, at the limit") << false << qint64(4096) << true;
        QTest::newRow("chunked, at the limit") << true << qint64(4096) << true;
    }
    // The body is 4096 bytes. A limit of 4095 is one short and fails, whether the length was
    // announced or chunked, while 4096 fits exactly. The message names the limit, not the body
    // size.
    void replyLargerThanItsLimitFails() {
        QFETCH(bool, chunked);
        QFETCH(qint64, limit);
        QFETCH(bool, fits);
        TestHttpResponse big = TestHttpResponse::text(QByteArray(4096, 'x'));
        big.chunked = chunked;
        m_server.routeResponse("GET", "/big", big);
        HttpClient client;
        HttpRequest request;
        request.path = m_server.url("/big");
        request.maxBodyBytes = limit;
        const HttpResult result = run(client, request);
        QCOMPARE(bool(result), fits);
        if (fits) {
            QCOMPARE(result->body.size(), 4096);
            return;
        }
        QCOMPARE(httpErrorKindName(result.error().kind), httpErrorKindName(HttpErrorKind::BadResponse));
        QCOMPARE(result.error().message, QStringLiteral("The reply is larger than 4095 bytes."));
    }

    // A reply of which only the head is wanted: the head comes back as the reply (an error
    // status as the error it is), the rest is never read, whatever its size or its limit; a
    // body no longer than the head ends as usual.
    void onlyTheHeadIsRead_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("size");
        QTest::newRow("8 MiB announced") << 200 << false << qint64(8 << 20);
        QTest::newRow("8 MiB chunked") << 200 << true << qint64(8 << 20);
        QTest::newRow("8 MiB behind 404") << 404 << false << qint64(8 << 20);
        QTest::newRow("shorter than the head") << 200 << false << qint64(100);
        QTest::newRow("as long as the head") << 200 << false << qint64(1024);
    }
    void onlyTheHeadIsRead() {
        QFETCH(int, status);
        QFETCH(bool, chunked);
        QFETCH(qint64, size);
        QByteArray body(size, 'x');
        // The first five bytes become "begin", so the test can check that the head is the start of
        // the body.
        body.replace(0, 5, "begin");
        TestHttpResponse reply = TestHttpResponse::text(body, status);
        reply.chunked = chunked;
        reply.sendBufferBytes = 64 * 1024;  // else the sockets on loopback buffer megabytes
        m_server.routeResponse("GET", "/head", reply);
        // Cleared so the sent-bytes list below holds only this row's reply.
        m_server.clearRequests();
        HttpClient client;
        HttpRequest request;
        request.path = m_server.url("/head");
        // Asks for the first 1024 bytes only; the 8 MiB rows would otherwise be far past the
        // 4096-byte limit.
        request.bodyHeadBytes = 1024;
        request.maxBodyBytes = 4096;  // the head is within it: the announced size does not count
        const HttpResult result = run(client, request);
        // Expected head length: 100 for the short row and 1024 for every other row, since a head
        // can't be longer than the body.
        const qint64 head = std::min<qint64>(size, 1024);
        QCOMPARE(bool(result), status == 200);
        // A 404 fails, but its head travels inside the error's response.
        const HttpResponse& response = result ? *result : *result.error().response;
        QCOMPARE(response.statusCode, status);
        QCOMPARE(response.body.size(), head);
        QVERIFY(response.body.startsWith("begin"));
        // The server must have sent well under 1 MiB of the 8 MiB bodies, showing the client
        // stopped reading after the head.
        QCOMPARE(m_server.sentBytes().size(), 1);
        QVERIFY2(m_server.sentBytes().first() < 1 << 20,
                 qPrintable(QString::number(m_server.sentBytes().first())));
    }

    void urlsAreJoinedAsText_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("base path kept") << "/api"
                                        << "/echo"
                                        << "/api/echo";
        QTest::newRow("slashes meet") << "/api/"
                                      << "/echo"
                                      << "/api/echo";
        QTest::newRow("no slash between") << "/api"
                                          << "echo"
                                          << "/api/echo";
        QTest::newRow("absolute path ignores base") << "/api"
                                                    << "ABSOLUTE"
                                                    << "/echo";
    }

    // Base and path are joined as text. Doubled slashes at the join collapse to one, a missing
    // slash is added, and a full URL replaces the base.
    void urlsAreJoinedAsText() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // Re-registered for each row. It echoes only path and query.
        m_server.route("GET", "/api/echo", [](const TestHttpRequest& request) {
            return TestHttpResponse::json(
                QJsonDocument(QJsonObject{{"path", request.path}, {"query", request.query}})
                    .toJson(QJsonDocument::Compact));
        });
        HttpClient client(withBase(m_server.baseUrl() + base));
        HttpRequest request;
        // "ABSOLUTE" is a row marker, replaced by the full /echo URL on the shared server.
        request.path = path == "ABSOLUTE" ? m_server.url("/echo") : path;
        request.queryParameters = {{"a", "1"}, {"b", "x y&z"}};
        const HttpResult result = run(client, request);
        QVERIFY(result);
        QCOMPARE(result->json.toObject().value("path").toString(), expected);
        // Query values are percent-encoded: the space becomes %20 and the ampersand %26, so "x
        // y&z" arrives as one value.
        QCOMPARE(result->json.toObject().value("query").toString(), QStringLiteral("a=1&b=x%20y%26z"));
    }

    void mapBodyIsSentAsJson_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expectedType");
        QTest::newRow("default") << QByteArray() << "application/json";
        QTest::newRow("caller's own")
            << QByteArray("application/vnd.klip+json") << "application/vnd.klip+json";
    }

    // A JSON body is serialized compactly and sent as application/json, unless the caller set its
    // own content type, which is kept.
    void mapBodyIsSentAsJson() {
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expectedType);
        HttpClient client(withBase(m_server.baseUrl()));
        HttpRequest request;
        request.method = "POST";
        request.path = "/echo";
        request.json = QJsonObject{{"url", "https://example.test/v?id=1"}};
        if (!contentType.isEmpty()) {
            request.headers.set("content-type", contentType);
        }
        const HttpResult result = run(client, request);
        QVERIFY(result);
        const QJsonObject echo = result->json.toObject();
        QCOMPARE(echo.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(echo.value("type").toString(), expectedType);
        const QString sent = QStringLiteral("{\"url\":\"https://example.test/v?id=1\"}");
        QCOMPARE(echo.value("body").toString(), sent);
    }

    void interceptorsPassAndChangeRequests() {
        QStringList trail;
        auto first = std::make_shared<Step>(&trail, "first");
        first->delay = 50ms;  // passes the request on only after waiting
        first->watchHeader = "X-Trace";
        // A lower-case name on purpose: it must replace the default X-Trace header rather than add
        // a second one.
        first->setHeader = "x-trace";
        first->setValue = "from-first";
        auto second = std::make_shared<Step>(&trail, "second");
        second->watchHeader = "X-Trace";
        // The client's default X-Trace header is the value the first step sees.
        HttpClient client(withBase(m_server.baseUrl(), {{"X-Trace", "base"}}));
        client.addInterceptor(first);
        client.addInterceptor(second);
        m_server.clearRequests();

        const HttpResult result = QCoro::waitFor(client.get("/ok"));

        QVERIFY(result);
        QCOMPARE(first->seenValue, QByteArray("base"));
        QCOMPARE(second->seenValue, QByteArray("from-first"));  // replaced, whatever the case of the name
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(m_server.requests().first().header("x-trace"), QByteArray("from-first"));
        // Request hooks run in the order the steps were added, and response hooks run in that same
        // order, not reversed.
        QCOMPARE(trail, QStringList({"first:request", "second:request", "first:response 200",
                                     "second:response 200"}));
    }

    void interceptorFailsRequest_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("fails") << int(Step::Mode::Fail) << "refused by signer";
        QTest::newRow("throws") << int(Step::Mode::Throw) << "Exception: boom";
    }

    // When the first step refuses or throws, nothing reaches the server and the second step's
    // onRequest never runs, yet both steps' onError is called. A thrown AppException becomes an
    // Unknown error whose message is "Exception: " followed by the exception text.
    void interceptorFailsRequest() {
        QFETCH(int, mode);
        QFETCH(QString, message);
        QStringList trail;
        HttpClient client(withBase(m_server.baseUrl()));
        client.addInterceptor(std::make_shared<Step>(&trail, "signer", Step::Mode(mode)));
        client.addInterceptor(std::make_shared<Step>(&trail, "logger"));
        m_server.clearRequests();

        const HttpResult result = QCoro::waitFor(client.post("/echo", QJsonObject{{"url", "x"}}));

        QVERIFY(!result);
        QCOMPARE(result.error().kind, HttpErrorKind::Unknown);
        QCOMPARE(result.error().message, message);
        // The error URL already has the base joined with /echo, though nothing was sent.
        QCOMPARE(result.error().url.path(), QStringLiteral("/echo"));
        QVERIFY(m_server.requests().isEmpty());
        QCOMPARE(trail, QStringList({"signer:request", "signer:error unknown", "logger:error unknown"}));
    }

    void cancelTokenStopsRequest_data() {
        QTest::addColumn<bool>("before");
        QTest::newRow("cancelled before sending") << true;
        QTest::newRow("cancelled while waiting") << false;
    }

    // Cancelled before sending, nothing reaches the server. Cancelled after 100 ms, the /silent
    // request has arrived and is dropped while waiting for a reply. Either way the error is
    // Cancelled and carries the given reason.
    void cancelTokenStopsRequest() {
        QFETCH(bool, before);
        HttpClient client(withBase(m_server.baseUrl()));
        CancelToken token;
        HttpRequest request;
        request.path = "/silent";
        request.cancelToken = token;
        if (before) {
            token.cancel(QStringLiteral("User canceled"));
        } else {
            // The lambda holds a copy of the token. The row passes only if cancelling that copy
            // reaches the request's token.
            QTimer::singleShot(100, [token]() mutable { token.cancel(QStringLiteral("User canceled")); });
        }
        m_server.clearRequests();
        const HttpResult result = run(client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().kind, HttpErrorKind::Cancelled);
        QVERIFY(result.error().message.contains(QStringLiteral("User canceled")));
        QCOMPARE(m_server.requests().isEmpty(), before);
    }

    void onlyHttpAndHttpsAreFetched_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("ftp") << "ftp://127.0.0.1:%1/ok";
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("no scheme, no base") << "127.0.0.1:%1/ok";
        QTest::newRow("data") << "data:text/plain,hello";
    }

    // Other schemes fail as Unknown before any connection, and so does a URL with no scheme and no
    // base to complete it.
    void onlyHttpAndHttpsAreFetched() {
        QFETCH(QString, url);
        HttpClient client;
        HttpRequest request;
        // Rows with %1 get the live server's port, so a fetch of them would show up in the
        // server's request list.
        request.path = url.contains("%1") ? url.arg(m_server.port()) : url;
        m_server.clearRequests();
        const HttpResult result = run(client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().kind, HttpErrorKind::Unknown);
        QVERIFY(m_server.requests().isEmpty());
    }

    // Setting a name that differs only by case replaces the existing field, so two fields remain,
    // not three.
    void headersCompareNamesCaseInsensitively() {
        HttpHeaders headers{{"Content-Type", "text/plain"}, {"X-A", "1"}};
        headers.set("content-type", "application/json");
        QCOMPARE(headers.fields().size(), 2);
        QCOMPARE(headers.value("CONTENT-TYPE"), QByteArray("application/json"));
        headers.remove("x-a");
        QVERIFY(!headers.contains("X-A"));
    }

    // When fields were merged into comma-separated lists, the last entry of each counts. Here that
    // is 3145851 as the length and the JSON type, so the body decodes as JSON.
    void mergedFieldsCountByTheFinalReply() {
        // After a followed redirect Qt may merge the redirect's fields into the final reply's.
        HttpResponse response;
        response.headers.set("Content-Length", "19, 3145851");
        response.headers.set("Content-Type", "text/html, application/json; charset=utf-8");
        response.body = "{\"ok\":true}";
        // Fills json from the body and headers. The check below depends on this call.
        response.decodeBody();
        QCOMPARE(response.contentLength(), qint64(3145851));
        QVERIFY(response.json.toObject().value("ok").toBool());
    }

private:
    // One server shared by all tests. Routes a test adds stay for later ones.
    TestHttpServer m_server;
};

QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_http_client.moc"
