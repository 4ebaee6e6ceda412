/*
 * Tests HttpClient::download against a local TestHttpServer serving a random file of about 3 MiB.
 * The download streams a reply body into a file and reports progress through a callback.
 * initTestCase creates the source file once and registers the shared routes. Each test downloads
 * into the shared temporary directory and compares the written bytes, the progress reports and the
 * result or error. Rows cover sized, chunked, redirected, slow, stalled, cancelled, refused and
 * encoded replies, and lengths beyond 32 bits.
 */
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "platform/logging/logger.h"
#include "platform/network/http_client.h"
#include "support/test_http_server.h"

using namespace std::chrono_literals;

namespace {
// One progress call: bytes so far, the announced total, and whether the callback ran on the test's
// thread.
struct Report {
    qint64 received;
    qint64 total;
    bool onCallerThread;
};

// Returns an empty array when the file can't be opened, so a missing file compares unequal to real
// content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A GET request for a full URL, with every other field at its default.
HttpRequest get(const QString& url) {
    HttpRequest request;
    request.path = url;
    return request;
}
}  // namespace

class HttpDownloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        QVERIFY(m_dir.isValid());
        // 3 145 851 bytes, filled from a fixed seed so every run serves the same content.
        m_content.resize(3 * 1024 * 1024 + 123);
        QRandomGenerator generator(42);
        generator.fillRange(reinterpret_cast<quint32*>(m_content.data()), m_content.size() / 4);
        m_source = m_dir.filePath("source.bin");
        writeFile(m_source, m_content);
        QVERIFY(m_server.listen());

        TestHttpResponse sized;
        sized.filePath = m_source;
        m_server.routeResponse("GET", "/sized", sized);
        // The same file sent chunked, so no total is announced.
        TestHttpResponse chunked = sized;
        chunked.chunked = true;
        m_server.routeResponse("GET", "/chunked", chunked);
        // A 302 to /sized with a body of its own. The downloaded file must hold the target's
        // bytes, not this text.
        TestHttpResponse moved;
        moved.status = 302;
        moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/sized")));
        moved.body = "this page has moved";
        m_server.routeResponse("GET", "/moved", moved);
        m_server.routeResponse("GET", "/missing", TestHttpResponse::json("{\"message\":\"gone\"}", 404));
        m_server.routeResponse("GET", "/broken", TestHttpResponse::text("upstream failed", 500));
    }

    void streamsBodyToFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sized");
        QTest::newRow("with Content-Length") << "/sized" << true;
        QTest::newRow("chunked, no length") << "/chunked" << false;
        QTest::newRow("after a redirect") << "/moved" << true;
    }

    // The target's folders don't exist yet, and the download must create them. The body goes only
    // to the file, so the result's body stays empty.
    void streamsBodyToFile() {
        QFETCH(QString, path);
        QFETCH(bool, sized);
        const QString target = m_dir.filePath("nested/folder/out.bin");
        QList<Report> reports;
        HttpClient client;

        const HttpResult result =
            QCoro::waitFor(client.download(get(m_server.url(path)), target, [&](qint64 r, qint64 t) {
                reports.append({r, t, QThread::currentThread() == thread()});
            }));

        QVERIFY2(result, result ? "" : qPrintable(result.error().toString()));
        QCOMPARE(result->statusCode, 200);
        QVERIFY(result->body.isEmpty());
        QVERIFY(readFile(target) == m_content);
        QVERIFY(!reports.isEmpty());
        const qint64 size = m_content.size();
        QCOMPARE(reports.last().received, size);  // delivered before the result, in order
        for (int i = 0; i < reports.size(); ++i) {
            QVERIFY(reports[i].onCallerThread);
            // The total is the announced length, or -1 for chunked replies. Received counts must
            // rise strictly from report to report.
            QCOMPARE(reports[i].total, sized ? size : qint64(-1));
            QVERIFY(i == 0 || reports[i].received > reports[i - 1].received);
        }
    }

    void slowLinkReportsBytesAsTheyArrive_data() {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("with Content-Length") << false;
        QTest::newRow("chunked") << true;
    }

    // A small file on a slow link: far below any block size, its bytes are still reported
    // while they arrive, at most about every 100 ms.
    void slowLinkReportsBytesAsTheyArrive() {
        QFETCH(bool, chunked);
        TestHttpResponse slow;
        // 16 KiB at 8 KiB/s takes about two seconds.
        slow.body = m_content.left(16 * 1024);
        slow.bytesPerSecond = 8 * 1024;
        slow.chunked = chunked;
        const QString path = chunked ? QStringLiteral("/slow-chunked") : QStringLiteral("/slow");
        m_server.routeResponse("GET", path, slow);
        struct Timed {
            qint64 received;
            qint64 at;
        };
        QList<Timed> reports;
        QElapsedTimer clock;
        clock.start();
        HttpClient client;
        const HttpResult result = QCoro::waitFor(client.download(
            get(m_server.url(path)), m_dir.filePath("slow.bin"), [&](qint64 received, qint64) {
                reports.append({received, clock.elapsed()});
            }));
        QVERIFY2(result, result ? "" : qPrintable(result.error().toString()));
        QCOMPARE(reports.last().received, qint64(slow.body.size()));
        int partial = 0;
        for (int i = 0; i < reports.size(); ++i) {
            if (reports[i].received < slow.body.size()) {
                ++partial;
            }
            // Gaps are checked only between inner reports; the first and last may come sooner.
            if (i > 0 && i + 1 < reports.size()) {
                QVERIFY2(reports[i].at - reports[i - 1].at >= 80, "reports come at most every ~100 ms");
            }
        }
        // About two seconds of transfer: many reports before the end, not one at the end.
        QVERIFY2(partial >= 8, qPrintable(QString::number(partial)));
    }

    // A download can be a POST with headers and a JSON body. The server sees compact JSON with
    // application/json, as for an ordinary request.
    void sendsMethodHeadersAndJsonBody() {
        m_server.clearRequests();
        TestHttpResponse stream;
        stream.filePath = m_source;
        m_server.routeResponse("POST", "/tiktok/stream", stream);
        HttpRequest request;
        request.method = "POST";
        request.path = m_server.url("/tiktok/stream");
        request.headers.set("Accept", "*/*");
        request.json = QJsonObject{{"url", "https://media.test/v.mp4"}};
        const QString target = m_dir.filePath("posted.bin");
        HttpClient client;

        const HttpResult result = QCoro::waitFor(client.download(request, target));

        QVERIFY(result);
        QVERIFY(readFile(target) == m_content);
        const TestHttpRequest seen = m_server.requests().last();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.header("accept"), QByteArray("*/*"));
        QCOMPARE(seen.header("content-type"), QByteArray("application/json"));
        QCOMPARE(seen.body, QByteArray("{\"url\":\"https://media.test/v.mp4\"}"));
    }

    void errorStatusNeverReachesFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("existing");
        QTest::newRow("404 JSON, file there before") << "/missing" << 404 << true;
        QTest::newRow("500 text, no file") << "/broken" << 500 << false;
    }

    // An error status comes back as BadResponse with the reply's body inside the error, and no
    // progress is reported. A file already at the target keeps its earlier bytes, and none is
    // created when there was none.
    void errorStatusNeverReachesFile() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, existing);
        const QString target = m_dir.filePath(QStringLiteral("refused-%1.bin").arg(status));
        if (existing) {
            writeFile(target, "earlier bytes");
        }
        int reports = 0;
        HttpClient client;

        const HttpResult result = QCoro::waitFor(
            client.download(get(m_server.url(path)), target, [&](qint64, qint64) { ++reports; }));

        QVERIFY(!result);
        QCOMPARE(result.error().kind, HttpErrorKind::BadResponse);
        QCOMPARE(result.error().statusCode(), status);
        QCOMPARE(reports, 0);
        if (status == 404) {
            QCOMPARE(result.error().response->json.toObject().value("message").toString(),
                     QStringLiteral("gone"));
        } else {
            QCOMPARE(result.error().response->dataText(), QStringLiteral("upstream failed"));
        }
        QCOMPARE(QFile::exists(target), existing);
        if (existing) {
            QCOMPARE(readFile(target), QByteArray("earlier bytes"));
        }
    }

    // The callback cancels on its first report. The result is Cancelled, and the file on disk
    // holds a prefix of the content at least as long as the last report.
    void cancelLeavesPartialFileToCaller() {
        TestHttpResponse slow;
        slow.filePath = m_source;
        // At 512 KiB/s the 3 MiB file takes about six seconds, leaving time to cancel
        // mid-transfer.
        slow.bytesPerSecond = 512 * 1024;
        m_server.routeResponse("GET", "/slow", slow);
        const QString target = m_dir.filePath("cancelled.bin");
        CancelToken token;
        HttpRequest request = get(m_server.url("/slow"));
        request.cancelToken = token;
        qint64 lastReceived = 0;
        HttpClient client;

        const HttpResult result =
            QCoro::waitFor(client.download(request, target, [&](qint64 received, qint64) {
                lastReceived = received;
                token.cancel(QStringLiteral("User canceled"));
            }));

        QVERIFY(!result);
        QCOMPARE(result.error().kind, HttpErrorKind::Cancelled);
        const QByteArray partial = readFile(target);
        QVERIFY(partial.size() >= lastReceived);
        QVERIFY(partial.size() < m_content.size());
        QVERIFY(m_content.startsWith(partial));  // the bytes so far, for the caller to remove
    }

    // The server goes silent after 200 KiB. The transfer limit must report this as a
    // ReceiveTimeout, the same kind a receive limit gives.
    void stalledTransferTimesOut() {
        TestHttpResponse stall;
        stall.filePath = m_source;
        stall.stallAfterBytes = 200 * 1024;
        m_server.routeResponse("GET", "/stall", stall);
        HttpOptions options;
        options.timeouts.transfer = 300ms;  // the only limit, as for a client without time limits
        HttpClient client(options);

        const HttpResult result =
            QCoro::waitFor(client.download(get(m_server.url("/stall")), m_dir.filePath("stall.bin")));

        QVERIFY(!result);
        QCOMPARE(result.error().kind, HttpErrorKind::ReceiveTimeout);
    }

    // The file gets the bytes as served: a compression the request did not ask for is refused,
    // a Content-Encoding that names none ("none", a charset) is no coding, and its length counts.
    void onlyCompressionsAreRefused_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("refused");  // what the refusal names; "" saved
        QTest::newRow("none") << QByteArray("none") << "";
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << "";
        QTest::newRow("binary") << QByteArray("binary") << "";
        QTest::newRow("identity") << QByteArray("Identity") << "";
        QTest::newRow("identity, none") << QByteArray("identity, none") << "";
        QTest::newRow("gzip") << QByteArray("gzip") << "encoded (gzip)";
        QTest::newRow("x-gzip") << QByteArray("X-GZIP") << "encoded (x-gzip)";
        QTest::newRow("deflate") << QByteArray("deflate") << "encoded (deflate)";
        QTest::newRow("br") << QByteArray("br") << "encoded (br)";
        QTest::newRow("zstd") << QByteArray("zstd") << "encoded (zstd)";
        QTest::newRow("compress") << QByteArray("compress") << "encoded (compress)";
        QTest::newRow("none, gzip") << QByteArray("none, gzip") << "encoded (gzip)";
    }
    // Each row serves the same file with its own Content-Encoding. Values that name no compression
    // are ignored, and the announced length reaches the callback as the total. A compression
    // anywhere in the list, even after "none", fails with a message naming it in lower case, and
    // the 200 reply is kept in the error.
    void onlyCompressionsAreRefused() {
        QFETCH(QByteArray, encoding);
        QFETCH(QString, refused);
        TestHttpResponse response;
        response.filePath = m_source;
        response.headers.append(qMakePair(QByteArray("Content-Encoding"), encoding));
        m_server.routeResponse("GET", "/encoded", response);
        const QString target = m_dir.filePath("encoded.bin");
        qint64 total = 0;
        HttpClient client;

        const HttpResult result = QCoro::waitFor(
            client.download(get(m_server.url("/encoded")), target, [&](qint64, qint64 t) { total = t; }));

        if (refused.isEmpty()) {
            QVERIFY2(result, qPrintable(result ? QString() : result.error().message));
            QVERIFY(readFile(target) == m_content);
            QCOMPARE(total, m_content.size());
        } else {
            QVERIFY(!result);
            QVERIFY2(result.error().message.contains(refused), qPrintable(result.error().message));
            QCOMPARE(result.error().response->statusCode, 200);
        }
        // Removed so the next row starts without a file.
        QFile::remove(target);
    }

    void sizesBeyond32Bits() {
        // 5 368 709 120 bytes, more than 32 bits can hold.
        const qint64 fiveGiB = 5LL * 1024 * 1024 * 1024;
        HttpResponse response;
        response.headers.set("Content-Length", QByteArray::number(fiveGiB));
        QCOMPARE(response.contentLength(), fiveGiB);
        response.headers.set("Content-Encoding", "gzip");
        QCOMPARE(response.contentLength(), qint64(-1));  // counts encoded bytes, not delivered ones

        // A reply announcing 5 GiB: the total reaches the caller whole.
        TestHttpResponse huge;
        huge.filePath = m_source;
        // Announces 5 GiB while serving the smaller file, stalling after 256 KiB so the test never
        // waits for the body. The callback cancels on its first report.
        huge.declaredLength = fiveGiB;
        huge.stallAfterBytes = 256 * 1024;
        m_server.routeResponse("GET", "/huge", huge);
        CancelToken token;
        HttpRequest request = get(m_server.url("/huge"));
        request.cancelToken = token;
        qint64 total = 0;
        HttpClient client;

        const HttpResult result =
            QCoro::waitFor(client.download(request, m_dir.filePath("huge.bin"), [&](qint64, qint64 t) {
                total = t;
                token.cancel();
            }));

        // The callback must receive the full 64-bit total. The result is Cancelled because the
        // callback cancels.
        QCOMPARE(total, fiveGiB);
        QCOMPARE(result.error().kind, HttpErrorKind::Cancelled);
    }

    void refusesOtherSchemesBeforeAnyIo() {
        const QString target = m_dir.filePath("never.bin");
        HttpClient client;
        const HttpResult result = QCoro::waitFor(client.download(get("file://" + m_source), target));
        QVERIFY(!result);
        QCOMPARE(result.error().kind, HttpErrorKind::Unknown);
        QVERIFY(!QFile::exists(target));
    }

private:
    // Holds the source file and every download target, and is removed with the test object.
    QTemporaryDir m_dir;
    QByteArray m_content;
    QString m_source;
    TestHttpServer m_server;
};

QTEST_GUILESS_MAIN(HttpDownloadTest)
#include "tst_http_download.moc"
