/*
 * Checks that HttpReplyParser frames reply bodies correctly, and that HttpClient downloads those
 * bodies into files over plain HTTP and TLS against local test servers. The parser rows feed fixed
 * byte strings in pieces of several sizes and compare the body and the final state. The download
 * rows share one random source file, served by both servers through identical routes, and check
 * the file written, the progress reports, the redirect handling and the exact error for each
 * failure. initTestCase must run first: it writes the source file, starts the servers and installs
 * every route. TLS rows skip when no certificate could be made.
 */
#include <QCoroTask>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "platform/logging/logger.h"
#include "platform/network/http_client.h"
#include "platform/network/http_reply_parser.h"
#include "support/test_http_server.h"
#include "support/test_tls.h"
#include "support/transport_failures.h"

using namespace std::chrono_literals;

namespace {
// A file that cannot be opened reads as an empty array, so a target that was never written
// compares as empty rather than failing the read.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only the path is set, and it holds a full URL; every other request field keeps its default.
HttpRequest get(const QString& url) {
    HttpRequest request;
    request.path = url;
    return request;
}

// Collects what parse() saw: the body bytes passed to the sink, the parser's final flags and its
// status code.
struct Parsed {
    QByteArray body;
    bool complete = false;
    bool failed = false;
    int status = 0;
};

// Feeds `wire` in pieces of `piece` bytes (the whole at once for 0), then the end of the
// connection when `close`.
Parsed parse(const QByteArray& wire, int piece, bool close, bool headRequest = false) {
    // The flag tells the parser the request was HEAD, so a Content-Length in the reply does not
    // make it wait for body bytes.
    HttpReplyParser parser(headRequest);
    Parsed parsed;
    // Appends each body slice as it is handed over and returns true on every call.
    const auto sink = [&](const char* data, qint64 size) {
        parsed.body.append(data, size);
        return true;
    };
    // A piece of 0 means one block holding the whole wire. For an empty wire the step is 0 too,
    // but the loop condition fails at once, so it never spins.
    const qsizetype step = piece > 0 ? piece : wire.size();
    // Feeding stops as soon as the parser is complete or has failed, so bytes past the end of the
    // reply (such as the EXTRA row's tail) are never offered.
    for (qsizetype at = 0; at < wire.size() && !parser.isComplete() && !parser.hasFailed(); at += step) {
        const QByteArray block = wire.mid(at, step);
        qint64 used = 0;
        // feed returns how many bytes it consumed, and the rest of the block is offered again
        // until it is used up or the parser stops.
        while (used < block.size() && !parser.isComplete() && !parser.hasFailed()) {
            used += parser.feed(block.constData() + used, block.size() - used, sink);
        }
    }
    // Only rows marked close signal the end of the connection. That is what finishes a
    // close-delimited body or exposes a truncated one.
    if (close) {
        parser.connectionClosed();
    }
    // The flags are read after the close so that a body ending at the close counts as complete.
    parsed.complete = parser.isComplete();
    parsed.failed = parser.hasFailed();
    parsed.status = parser.statusCode();
    return parsed;
}
}  // namespace

// Each data row runs the download tests over http and, when a certificate exists, over https
// against the same routes.
class HttpFileTransferTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The seeded generator gives the same 2 MiB + 4321 byte content on every run. That content is
    // the expected result for every download of the routes based on /sized.
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        QVERIFY(m_dir.isValid());
        m_content.resize(2 * 1024 * 1024 + 4321);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(m_content.data()), m_content.size() / 4);
        m_source = m_dir.filePath("source.bin");
        QFile file(m_source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_content);
        file.close();

        // make may yield nothing. Then the https server never listens, and every TLS row skips
        // instead of failing.
        m_tls = TestTls::make(m_dir.path());
        if (m_tls) {
            // The certificate is trusted before any client exists, so the https rows connect
            // without a certificate error.
            m_tls->trustInThisProcess();
            m_https.setTlsConfiguration(m_tls->server);
            QVERIFY(m_https.listen());
        }
        QVERIFY(m_http.listen());
        // Routes are installed on both servers even when the https one is not listening, so
        // server(tls) always sees the same paths.
        for (TestHttpServer* server : {&m_http, &m_https}) {
            addRoutes(*server);
        }
    }

    // A status of 0 in a row means the status is not compared (see the check in parserFramings).
    void parserFramings_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("headRequest");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("status");
        // Only the 5 bytes the length announces form the body; the trailing EXTRA is left unread.
        QTest::newRow("Content-Length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA") << false << false
            << QByteArray("hello") << true << 200;
        // The chunk extension and the trailer are dropped. The body stays exactly the chunk bytes,
        // 5 + 0xA = 15 of them, with the gzip coding left as it is.
        QTest::newRow("chunked, extensions and trailer")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                   "5;name=x\r\nhello\r\nA\r\n, world!!!\r\n0\r\nX-Trailer: 1\r\n\r\n")
            << false << false << QByteArray("hello, world!!!") << true << 200;
        // With no length and no chunking, the body ends only at the close, so this row needs close
        // set.
        QTest::newRow("until close") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it")
                                     << true << false << QByteArray("all of it") << true << 200;
        // The interim 100 reply is skipped, and the status reported is the final 206.
        QTest::newRow("interim 100 first")
            << QByteArray(
                   "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 206 Partial Content\r\nContent-Length: 2\r\n\r\nok")
            << false << false << QByteArray("ok") << true << 206;
        // An HTTP/1.0 reply with bare LF line ends must frame the same as one with CRLF.
        QTest::newRow("bare line feeds") << QByteArray("HTTP/1.0 200 OK\nContent-Length: 3\n\nabc") << false
                                         << false << QByteArray("abc") << true << 200;
        // This row sets the HEAD flag, so a declared length of 99 with no bytes still completes.
        QTest::newRow("HEAD has no body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n")
                                          << false << true << QByteArray() << true << 200;
        // A 204 reply completes on its blank line even with no length and no close.
        QTest::newRow("204 has no body")
            << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << false << QByteArray() << true << 204;
        // Ten bytes are promised and three arrive before the close. The three are still delivered,
        // and the parse fails.
        QTest::newRow("length cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")
                                          << true << false << QByteArray("abc") << false << 200;
        QTest::newRow("chunks cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab") << true << false
            << QByteArray("ab") << false << 200;
        // All chunks are whole, but the closing zero-size chunk never arrives, so the close counts
        // as a failure.
        QTest::newRow("chunks without the last")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "2\r\nab\r\n")
            << true << false << QByteArray("ab") << false << 200;
        // A chunk size that is not hex fails without any close, after the status line was already
        // read as 200.
        QTest::newRow("bad chunk size")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false << false
            << QByteArray() << false << 200;
        // Two disagreeing lengths fail before any body byte is handed over, so the body stays
        // empty even though abcd follows.
        QTest::newRow("lengths disagree") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3, 4\r\n\r\nabcd")
                                          << false << false << QByteArray() << false << 200;
        // A non-HTTP greeting yields status 0, which the test leaves uncompared.
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << false << QByteArray()
                                  << false << 0;
        // An empty wire followed by a close must fail rather than count as an empty reply.
        QTest::newRow("closed before a reply") << QByteArray() << true << false << QByteArray() << false << 0;
    }

    // Every framing gives the same body whatever the pieces the bytes arrive in.
    void parserFramings() {
        QFETCH(QByteArray, wire);
        QFETCH(bool, close);
        QFETCH(bool, headRequest);
        QFETCH(QByteArray, body);
        QFETCH(bool, complete);
        QFETCH(int, status);
        // Pieces of 1, 2 and 7 bytes split the status line, the headers and the chunk sizes at
        // every position.
        for (int piece : {0, 1, 2, 7}) {
            const Parsed parsed = parse(wire, piece, close, headRequest);
            QCOMPARE(parsed.body, body);
            QCOMPARE(parsed.complete, complete);
            // Every row ends either complete or failed; none may be left waiting for more bytes.
            QCOMPARE(parsed.failed, !complete);
            if (status) {
                QCOMPARE(parsed.status, status);
            }
        }
    }

    // sized marks the rows whose final reply carries Content-Length. /moved ends at /sized, so it
    // is sized too.
    void bodyFramingsToFile_data() {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sized");
        for (bool tls : {false, true}) {
            const char* scheme = tls ? "https" : "http";
            QTest::addRow("%s Content-Length", scheme) << tls << "/sized" << true;
            QTest::addRow("%s chunked", scheme) << tls << "/chunked" << false;
            QTest::addRow("%s until close", scheme) << tls << "/until-close" << false;
            QTest::addRow("%s after redirects", scheme) << tls << "/moved" << true;
        }
    }

    void bodyFramingsToFile() {
        QFETCH(bool, tls);
        QFETCH(QString, path);
        QFETCH(bool, sized);
        if (tls && !m_tls) {
            QSKIP("openssl could not make a certificate");
        }
        TestHttpServer& server = this->server(tls);
        // Targets sit in a framed/ subdirectory that the test never creates itself.
        const QString target = m_dir.filePath(QStringLiteral("framed/%1.bin").arg(QTest::currentDataTag()));
        QList<QPair<qint64, qint64>> reports;
        HttpClient client;

        const HttpResult result =
            QCoro::waitFor(client.download(get(server.url(path)), target, [&](qint64 received, qint64 total) {
                reports.append({received, total});
            }));

        // The error is only read when the result failed.
        QVERIFY2(result, result ? "" : qPrintable(result.error().toString()));
        QCOMPARE(result->statusCode, 200);
        // After redirects, the result carries the final URL: /moved goes to /moved-again and then
        // to /sized.
        QCOMPARE(result->url.path(), path == "/moved" ? QStringLiteral("/sized") : path);
        QVERIFY(readFile(target) == m_content);
        QVERIFY(!reports.isEmpty());
        QCOMPARE(reports.last().first, qint64(m_content.size()));
        // The total is -1 when the reply gives no length, as with the chunked and close-delimited
        // routes.
        QCOMPARE(reports.last().second, sized ? qint64(m_content.size()) : qint64(-1));
    }

    void earlyCloseIsAnError_data() {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("path");
        for (bool tls : {false, true}) {
            const char* scheme = tls ? "https" : "http";
            QTest::addRow("%s Content-Length cut", scheme) << tls << "/cut-sized";
            QTest::addRow("%s chunked cut", scheme) << tls << "/cut-chunked";
            // The server drops the connection without sending any reply.
            QTest::addRow("%s no reply at all", scheme) << tls << "/hang-up";
        }
    }

    // A server that closes before the body is whole: a clear connection error, never a
    // success, and the bytes so far left for the caller to remove.
    void earlyCloseIsAnError() {
        QFETCH(bool, tls);
        QFETCH(QString, path);
        if (tls && !m_tls) {
            QSKIP("openssl could not make a certificate");
        }
        const QString target = m_dir.filePath(QStringLiteral("cut/%1.bin").arg(QTest::currentDataTag()));
        HttpClient client;

        const HttpResult result = QCoro::waitFor(client.download(get(server(tls).url(path)), target));

        QVERIFY(!result);
        QCOMPARE(result.error().kind, HttpErrorKind::ConnectionError);
        QCOMPARE(result.error().message, QStringLiteral("The connection failed: Connection closed"));
        // No response is attached, because no complete reply existed.
        QVERIFY(!result.error().response);
        // For hang-up the target may not exist at all. readFile then gives an empty array, which
        // still passes both checks. The cut routes stop at 300 KiB, below the full size.
        const QByteArray partial = readFile(target);
        QVERIFY(partial.size() < m_content.size());
        QVERIFY(m_content.startsWith(partial));
    }

    void redirects_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");  // empty: succeeds
        QTest::newRow("POST answered 303 goes on as GET") << "see-other"
                                                          << "";
        QTest::newRow("https to http refused") << "downgrade"
                                               << "Insecure redirect";
        QTest::newRow("endless loop") << "loop"
                                      << "Too many redirects";
        QTest::newRow("to another scheme") << "ftp"
                                           << "Unknown protocol specified";
    }

    void redirects() {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        HttpRequest request;
        // A POST with a JSON body, answered by 303, must be followed by a GET to /sized without
        // that body.
        if (setup == "see-other") {
            request.method = "POST";
            request.json = QJsonObject{{"url", "x"}};
            request.path = m_http.url("/see-other");
        } else if (setup == "downgrade") {
            if (!m_tls) {
                QSKIP("openssl could not make a certificate");
            }
            TestHttpResponse down;
            down.status = 302;
            down.headers.append(qMakePair(QByteArray("Location"), QByteArray(m_http.url("/sized").toUtf8())));
            m_https.routeResponse("GET", "/downgrade", down);
            request.path = m_https.url("/downgrade");
        } else if (setup == "loop") {
            request.path = m_http.url("/loop");
        } else {
            request.path = m_http.url("/to-ftp");
        }
        // Clearing first makes requests() and requestCount() count only this row's requests on the
        // plain server.
        m_http.clearRequests();
        const QString target = m_dir.filePath("redirected-" + setup + ".bin");
        HttpClient client;

        const HttpResult result = QCoro::waitFor(client.download(request, target));

        if (error.isEmpty()) {
            QVERIFY2(result, result ? "" : qPrintable(result.error().toString()));
            QVERIFY(readFile(target) == m_content);
            const QList<TestHttpRequest> seen = m_http.requests();
            // The two requests are the POST to /see-other and the follow-up to /sized.
            QCOMPARE(seen.size(), 2);
            QCOMPARE(seen[1].method, QByteArray("GET"));
            QVERIFY(seen[1].body.isEmpty());
            return;
        }
        QVERIFY(!result);
        // Every redirect refusal in these rows is reported as Unknown, with its own message.
        QCOMPARE(result.error().kind, HttpErrorKind::Unknown);
        QCOMPARE(result.error().message, error);
        // Unlike an early close, a refused redirect leaves no target file behind.
        QVERIFY(!QFile::exists(target));
        if (setup == "loop") {
            QCOMPARE(m_http.requestCount("/loop"), 51);  // the first request and 50 redirects
        }
    }

    // A Range request: the 206 reply is the rest of the file and goes to the file as it is.
    void rangeRequestResumes() {
        // With from = 1000000, the expected Content-Range is bytes 1000000-2101472/2101473, and
        // the last total is 2101473 - 1000000 = 1101473.
        const qint64 from = 1000 * 1000;
        HttpRequest request = get(m_http.url("/ranged"));
        request.headers.set("Range", "bytes=" + QByteArray::number(from) + "-");
        const QString target = m_dir.filePath("range.bin");
        QList<qint64> totals;
        HttpClient client;

        const HttpResult result = QCoro::waitFor(
            client.download(request, target, [&](qint64, qint64 total) { totals.append(total); }));

        QVERIFY2(result, result ? "" : qPrintable(result.error().toString()));
        QCOMPARE(result->statusCode, 206);
        QCOMPARE(result->headers.value("Content-Range"), "bytes " + QByteArray::number(from) + "-" +
                                                             QByteArray::number(m_content.size() - 1) + "/" +
                                                             QByteArray::number(m_content.size()));
        QVERIFY(readFile(target) == m_content.mid(from));
        QCOMPARE(totals.last(), qint64(m_content.size() - from));
        // The server's recorded request is read with a lowercase header name, and it must show the
        // Range exactly as sent.
        QCOMPARE(m_http.requests().last().header("range"), "bytes=" + QByteArray::number(from) + "-");
    }

    void cancelMidBody_data() {
        QTest::addColumn<bool>("tls");
        QTest::newRow("http") << false;
        QTest::newRow("https") << true;
    }

    // /slow is throttled to 1 MiB/s, so the 2 MiB body is still arriving when the callback cancels
    // at 64 KiB.
    void cancelMidBody() {
        QFETCH(bool, tls);
        if (tls && !m_tls) {
            QSKIP("openssl could not make a certificate");
        }
        CancelToken token;
        HttpRequest request = get(server(tls).url("/slow"));
        request.cancelToken = token;
        const QString target = m_dir.filePath(QStringLiteral("cancel-%1.bin").arg(tls));
        qint64 lastReceived = 0;
        HttpClient client;

        const HttpResult result =
            QCoro::waitFor(client.download(request, target, [&](qint64 received, qint64) {
                lastReceived = received;
                if (received >= 64 * 1024) {
                    token.cancel(QStringLiteral("User canceled"));
                }
            }));

        QVERIFY(!result);
        QCOMPARE(result.error().kind, HttpErrorKind::Cancelled);
        QCOMPARE(result.error().message, QStringLiteral("The request was cancelled: User canceled"));
        const QByteArray partial = readFile(target);
        // The file must hold at least every byte that progress reported, and those bytes must be a
        // prefix of the source.
        QVERIFY(partial.size() >= lastReceived);
        QVERIFY(partial.size() < m_content.size());
        QVERIFY(m_content.startsWith(partial));
    }

    void failures_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<HttpErrorKind>("kind");
        QTest::addColumn<QString>("message");  // its start
        QTest::newRow("refused port")
            << "refused" << HttpErrorKind::ConnectionError << "The connection failed: Connection refused";
        QTest::newRow("connect stalls")
            << "connect-stall" << HttpErrorKind::ConnectionTimeout << "Connecting took longer than 300 ms";
        QTest::newRow("upload stalls") << "send-stall" << HttpErrorKind::SendTimeout
                                       << "Sending the request stalled for longer than 300 ms";
        QTest::newRow("no reply") << "silent" << HttpErrorKind::ReceiveTimeout
                                  << "Receiving the reply stalled for longer than 300 ms";
        QTest::newRow("TLS handshake never ends")
            << "tls-silent" << HttpErrorKind::ConnectionTimeout << "Nothing was sent or received for 300 ms";
        QTest::newRow("untrusted certificate")
            << "untrusted" << HttpErrorKind::BadCertificate << "The server's certificate was rejected: ";
        QTest::newRow("TLS to a plain port") << "tls-plain" << HttpErrorKind::ConnectionError
                                             << "The secure connection failed: SSL handshake failed";
        QTest::newRow("404 with its body")
            << "missing" << HttpErrorKind::BadResponse << "The server answered with status 404 (Not Found).";
    }

    void failures() {
        QFETCH(QString, setup);
        QFETCH(HttpErrorKind, kind);
        QFETCH(QString, message);
        HttpOptions options;
        HttpRequest request;
        TestHttpServer other;
        QTemporaryDir otherDir;
        // setUpTransportFailure returns a value only for the setups it prepares itself, and that
        // value says whether the setup succeeded. For any other setup it returns nothing, and the
        // branches below prepare the case.
        if (const std::optional<bool> ready = setUpTransportFailure(setup, other, options, request)) {
            QVERIFY(*ready);
        } else if (setup == "silent") {
            // /silent never answers, so only the 300 ms receive timeout can end the request.
            options.timeouts.receive = 300ms;
            request.path = m_http.url("/silent");
        } else if (setup == "tls-silent") {
            // The silent server is not given any TLS configuration here, so the client's handshake
            // gets no answer and the 300 ms transfer timeout ends it.
            other.setSilent(true);  // takes the connection, never answers the handshake
            QVERIFY(other.listen());
            options.timeouts.transfer = 300ms;
            request.path = QStringLiteral("https://127.0.0.1:%1/sized").arg(other.port());
        } else if (setup == "untrusted") {
            // This certificate is made in a separate directory and never trusted in this process,
            // so the client must reject it.
            const auto untrusted = TestTls::make(otherDir.path());
            if (!untrusted) {
                QSKIP("openssl could not make a certificate");
            }
            other.setTlsConfiguration(untrusted->server);
            QVERIFY(other.listen());
            request.path = other.url("/sized");
        } else if (setup == "tls-plain") {
            // An https URL on the plain port makes the TLS handshake meet a server that speaks
            // plain HTTP.
            request.path = QStringLiteral("https://127.0.0.1:%1/sized").arg(m_http.port());
        } else {
            request.path = m_http.url("/missing");
        }
        const QString target = m_dir.filePath("failed-" + setup + ".bin");
        HttpClient client(options);

        const HttpResult result = QCoro::waitFor(client.download(request, target));

        QVERIFY(!result);
        // Comparing the names makes a mismatch print readable kinds.
        QCOMPARE(httpErrorKindName(result.error().kind), httpErrorKindName(kind));
        QVERIFY2(result.error().message.startsWith(message), qPrintable(result.error().message));
        // The error carries the URL that was requested, not one taken from any reply.
        QCOMPARE(result.error().url, request.uri());
        // No failure in this table leaves a target file.
        QVERIFY(!QFile::exists(target));
        if (setup == "missing") {
            // The 404 reply's JSON body is parsed and kept in the error's response.
            QCOMPARE(result.error().response->json.toObject().value("message").toString(),
                     QStringLiteral("gone"));
        }
    }

private:
    // Picks the server for a data row; the https one is only listening when m_tls holds a value.
    TestHttpServer& server(bool tls) { return tls ? m_https : m_http; }

    void addRoutes(TestHttpServer& server) {
        TestHttpResponse sized;
        sized.filePath = m_source;
        server.routeResponse("GET", "/sized", sized);
        // Each variant copies the /sized response, so all of them serve the same source file and
        // differ only in framing.
        TestHttpResponse chunked = sized;
        chunked.chunked = true;
        server.routeResponse("GET", "/chunked", chunked);
        TestHttpResponse untilClose = sized;
        untilClose.closeDelimited = true;
        server.routeResponse("GET", "/until-close", untilClose);
        TestHttpResponse cut = sized;
        // The server closes after 300 * 1024 = 307200 bytes, well short of the 2101473 byte body.
        cut.closeAfterBytes = 300 * 1024;
        server.routeResponse("GET", "/cut-sized", cut);
        // The copy is reused with chunking added, so /cut-chunked keeps the same cut-off.
        cut.chunked = true;
        server.routeResponse("GET", "/cut-chunked", cut);
        TestHttpResponse hangUp;
        hangUp.closeWithoutReply = true;
        server.routeResponse("GET", "/hang-up", hangUp);
        TestHttpResponse slow = sized;
        slow.bytesPerSecond = 1024 * 1024;
        server.routeResponse("GET", "/slow", slow);
        // Two hops: an absolute path, then a relative one.
        TestHttpResponse moved;
        moved.status = 302;
        moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/moved-again")));
        moved.body = "this page has moved";
        server.routeResponse("GET", "/moved", moved);
        // The headers are replaced, not appended, so /moved-again has one Location. It resolves
        // relative to /moved-again, to /sized.
        moved.status = 307;
        moved.headers = {{"Location", "sized"}};
        server.routeResponse("GET", "/moved-again", moved);
        TestHttpResponse seeOther;
        seeOther.status = 303;
        seeOther.headers.append(qMakePair(QByteArray("Location"), QByteArray("/sized")));
        server.routeResponse("POST", "/see-other", seeOther);
        TestHttpResponse loop;
        loop.status = 302;
        loop.headers.append(qMakePair(QByteArray("Location"), QByteArray("/loop")));
        // /loop redirects to itself, so only the client's redirect limit stops it.
        server.routeResponse("GET", "/loop", loop);
        TestHttpResponse ftp;
        ftp.status = 301;
        ftp.headers.append(qMakePair(QByteArray("Location"), QByteArray("ftp://127.0.0.1/file")));
        server.routeResponse("GET", "/to-ftp", ftp);
        TestHttpResponse silent;
        // A delay of -1 makes the route never answer.
        silent.delayMs = -1;
        server.routeResponse("GET", "/silent", silent);
        server.routeResponse("GET", "/missing", TestHttpResponse::json("{\"message\":\"gone\"}", 404));
        // The content is copied into the handler, so the route does not depend on the test object.
        const QByteArray content = m_content;
        server.route("GET", "/ranged", [content](const TestHttpRequest& request) {
            const QByteArray range = request.header("range");
            // For bytes=1000000-, the offset starts after the 6 characters of bytes= and ends at
            // the dash: indexOf gives 13, a length of 7, which reads 1000000. Text that is not a
            // number reads as 0, which serves the whole content.
            const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
            TestHttpResponse partial;
            partial.status = 206;
            partial.body = content.mid(from);
            partial.headers.append(
                qMakePair(QByteArray("Content-Range"), QByteArray("bytes " + QByteArray::number(from) + "-" +
                                                                  QByteArray::number(content.size() - 1) +
                                                                  "/" + QByteArray::number(content.size()))));
            return partial;
        });
    }

    // The temporary directory holds the source file, the TLS material and every download target
    // for the whole run.
    QTemporaryDir m_dir;
    QByteArray m_content;
    QString m_source;
    // Empty when no certificate could be made; the TLS rows test this before using the https
    // server.
    std::optional<TestTls> m_tls;
    TestHttpServer m_http;
    TestHttpServer m_https;
};

// Runs the tests with a core application only, no GUI.
QTEST_GUILESS_MAIN(HttpFileTransferTest)
#include "tst_http_file_transfer.moc"
