// The real image cache against the tests' local HTTP server, on what a server may send: photos
// far larger than shown, headers claiming absurd sizes, bodies past the limit with or without a
// length, trickling transfers, URLs that fail again and again; and on the cache's own work:
// decodes whose requesters went, a cache destroyed with decodes queued.
#include <QBuffer>
#include <QImageWriter>
#include <QNetworkDiskCache>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "picture_fixtures.h"
#include "platform/core/app_exception.h"
#include "platform/image/network_image_cache.h"
#include "platform/image/thumbnail_decoder.h"
#include "platform/logging/logger.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"

using PictureFixtures::encoded;
using PictureFixtures::noisy;

namespace {
const QString kTooLarge = QStringLiteral("image larger than allowed");
const QString kNoLongerWanted = QStringLiteral("image no longer wanted");
const QString kCacheGone = QStringLiteral("image cache went away");
const QSize kCard(112, 112);  // a 56 px square on a screen of device pixel ratio 2

struct Result {
    bool ended = false;
    QImage image;
    QString error;
};

QCoro::Task<> loadInto(NetworkImageCache* cache, QString url, QSize shown, QObject* requester,
                       std::shared_ptr<Result> result) {
    try {
        result->image = co_await cache->load(url, shown, requester);
    } catch (const AppException& error) {
        result->error = error.message();
    }
    result->ended = true;
}

std::shared_ptr<Result> startLoad(NetworkImageCache& cache, const QString& url, QSize shown = kCard,
                                  QObject* requester = nullptr) {
    auto result = std::make_shared<Result>();
    loadInto(&cache, url, shown, requester, result);
    return result;
}

// One start of the application: a cache over the folder `dir` loads `url`, then goes.
std::shared_ptr<Result> loadInFreshCache(const QString& dir, const QString& url, QSize shown) {
    NetworkImageCache cache(dir, NetworkImageCache::Limits{});
    auto result = startLoad(cache, url, shown);
    QTest::qWaitFor([&result] { return result->ended; }, 20000);
    return result;
}

// A small real JPEG whose frame header claims `width` x `height`.
QByteArray jpegClaiming(int width, int height) {
    QByteArray bytes = encoded(noisy(120, 90, 3), "jpeg", 85);
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (frame < 0) {
        return {};
    }
    // FF C0, length (2), precision (1), height (2), width (2)
    bytes[frame + 5] = char(height >> 8);
    bytes[frame + 6] = char(height & 0xff);
    bytes[frame + 7] = char(width >> 8);
    bytes[frame + 8] = char(width & 0xff);
    return bytes;
}

TestHttpResponse picture(const QByteArray& body, const QByteArray& type = "image/jpeg") {
    TestHttpResponse response;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), type));
    return response;
}

// Whether the cache folder holds an answer for `url` (another reader of the folder, as the
// next start of the application would be).
bool onDisk(const QString& dir, const QString& url) {
    QNetworkDiskCache disk;
    disk.setCacheDirectory(dir);
    return disk.metaData(QUrl(url)).isValid();
}

// Holds the one thread of a decode pool until released, so the decodes queue behind it.
class PoolBlocker {
public:
    explicit PoolBlocker(QThreadPool& pool) {
        pool.start([flag = m_release] {
            for (int i = 0; i < 30000 && !flag->load(); ++i) {
                QThread::msleep(1);
            }
        });
    }
    void release() { m_release->store(true); }

private:
    std::shared_ptr<std::atomic_bool> m_release = std::make_shared<std::atomic_bool>(false);
};
}  // namespace

class ImageCacheLimitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        m_env = std::make_unique<TestEnvironment>();
        QVERIFY(
            !MediaFixtures::makePhoto(m_dir.filePath(QStringLiteral("square.jpg")), 8000, 8000, 1).isEmpty());
        QVERIFY(
            !MediaFixtures::makePhoto(m_dir.filePath(QStringLiteral("wide.jpg")), 8000, 4000, 2).isEmpty());
        QVERIFY(
            !MediaFixtures::makePhoto(m_dir.filePath(QStringLiteral("tall.jpg")), 1080, 20000, 3).isEmpty());
        // A strip whose middle third is green between red and blue: what a card crops from it.
        QImage strip(6000, 300, QImage::Format_RGB32);
        strip.fill(Qt::red);
        for (int y = 0; y < strip.height(); ++y) {
            for (int x = 2000; x < 6000; ++x) {
                strip.setPixel(x, y, x < 4000 ? 0xff00ff00u : 0xff0000ffu);
            }
        }
        m_server.routeResponse("GET", QStringLiteral("/strip.png"),
                               picture(encoded(strip, "png"), "image/png"));
        QImage small(64, 36, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        m_server.routeResponse("GET", QStringLiteral("/small.png"),
                               picture(encoded(small, "png"), "image/png"));
        for (const QString& name :
             {QStringLiteral("square"), QStringLiteral("wide"), QStringLiteral("tall")}) {
            TestHttpResponse photo;
            photo.filePath = m_dir.filePath(name + QStringLiteral(".jpg"));
            photo.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg")));
            m_server.routeResponse("GET", QStringLiteral("/%1.jpg").arg(name), photo);
            for (int i = 0; i < 40; ++i) {
                m_server.routeResponse("GET", QStringLiteral("/%1/%2.jpg").arg(name).arg(i), photo);
            }
        }
        m_server.routeResponse("GET", QStringLiteral("/claims-65000.jpg"),
                               picture(jpegClaiming(65000, 65000)));
        m_server.routeResponse("GET", QStringLiteral("/claims-12000.jpg"),
                               picture(jpegClaiming(12000, 12000)));
        m_server.routeResponse("GET", QStringLiteral("/missing.jpg"), TestHttpResponse::text("no", 404));
        m_server.routeResponse("GET", QStringLiteral("/junk.jpg"), picture("this is not a picture"));
        m_server.routeResponse("GET", QStringLiteral("/photo.avif"),
                               picture(PictureFixtures::avifStart(), "image/avif"));
        m_server.routeResponse("GET", QStringLiteral("/big.jpg"), picture(QByteArray(3 * kLimit, 'x')));
        QVERIFY(m_server.listen());
        TestHttpResponse loop;
        loop.status = 302;
        loop.headers.append(
            qMakePair(QByteArray("Location"), m_server.url(QStringLiteral("/loop.jpg")).toUtf8()));
        m_server.routeResponse("GET", QStringLiteral("/loop.jpg"), loop);
    }

    void init() { m_server.clearRequests(); }

    // The header is read first: a picture claiming more pixels than allowed is refused
    // without a pixel decoded.
    void absurdHeaderRefusedUndecoded_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("claim");
        QTest::newRow("a side of 65000") << "/claims-65000.jpg"
                                         << "65000x65000";
        QTest::newRow("144 million pixels") << "/claims-12000.jpg"
                                            << "12000x12000";
    }
    void absurdHeaderRefusedUndecoded() {
        QFETCH(QString, path);
        QFETCH(QString, claim);
        NetworkImageCache cache(QString(), NetworkImageCache::Limits{});
        const qint64 decodesBefore = ThumbnailDecoder::decodesRun();
        const auto result = startLoad(cache, m_server.url(path));
        QTRY_VERIFY(result->ended);
        QVERIFY(result->image.isNull());
        QVERIFY2(
            result->error.startsWith(QLatin1String("cannot decode image: ")) && result->error.contains(claim),
            qPrintable(result->error));
        QCOMPARE(ThumbnailDecoder::decodesRun(), decodesBefore);
    }

    // A picture is decoded to the size it is shown at (covering the box, never enlarged), and
    // the cache keeps that picture, shared with the load, not a larger one.
    void decodedToTheSizeShown_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("8000x8000 photo in a card") << "/square.jpg" << kCard << kCard;
        QTest::newRow("8000x4000 photo in a sheet's 80x60") << "/wide.jpg" << QSize(80, 60) << QSize(120, 60);
        QTest::newRow("small picture, not enlarged") << "/small.png" << kCard << QSize(64, 36);
        // Far taller or wider than the box: only what the card crops from it is decoded.
        QTest::newRow("1080x20000 screenshot in a card") << "/tall.jpg" << kCard << kCard;
        QTest::newRow("6000x300 PNG strip in a card") << "/strip.png" << kCard << kCard;
        QTest::newRow("6000x300 PNG strip in a sheet's 80x60")
            << "/strip.png" << QSize(80, 60) << QSize(80, 60);
    }
    void decodedToTheSizeShown() {
        QFETCH(QString, path);
        QFETCH(QSize, shown);
        QFETCH(QSize, decoded);
        NetworkImageCache cache(QString(), NetworkImageCache::Limits{});
        const QString url = m_server.url(path);
        const auto result = startLoad(cache, url, shown);
        QTRY_VERIFY_WITH_TIMEOUT(result->ended, 20000);
        QVERIFY2(!result->image.isNull(), qPrintable(result->error));
        QCOMPARE(result->image.size(), decoded);
        const QImage kept = cache.cached(url, shown);
        QCOMPARE(kept.size(), decoded);
        QCOMPARE(kept.constBits(), result->image.constBits());
        QVERIFY(cache.cached(url).isNull());
        if (path == QLatin1String("/strip.png")) {
            // The middle of the strip, as the card's own centred crop shows it.
            for (const QPoint at : {QPoint(0, 0), QPoint(decoded.width() - 1, decoded.height() - 1)}) {
                QCOMPARE(kept.pixelColor(at).green(), 255);
            }
        }
        // Another card of the same size shares it without a transfer.
        const auto again = startLoad(cache, url, shown);
        QTRY_VERIFY(again->ended);
        QCOMPARE(again->image.constBits(), kept.constBits());
        QCOMPARE(m_server.requestCount(path), 1);
    }

    // A URL that failed fails again at once for a while: cards rebuilt meanwhile do not fetch it.
    void failuresRemembered_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("memoryMs");
        QTest::addColumn<bool>("fetchedAgain");
        QTest::newRow("404") << "/missing.jpg" << 60000 << false;
        QTest::newRow("redirect loop") << "/loop.jpg" << 60000 << false;
        QTest::newRow("refused") << "refused" << 60000 << false;
        QTest::newRow("undecodable") << "/junk.jpg" << 60000 << false;
        QTest::newRow("too big") << "/big.jpg" << 60000 << false;
        QTest::newRow("404, not remembered") << "/missing.jpg" << 0 << true;
        QTest::newRow("not a picture, not remembered") << "/junk.jpg" << 0 << true;
        // No reader here decodes AVIF: it is not fetched again while the application runs.
        QTest::newRow("AVIF without a reader, other failures not remembered") << "/photo.avif" << 0 << false;
    }
    void failuresRemembered() {
        QFETCH(QString, path);
        QFETCH(int, memoryMs);
        QFETCH(bool, fetchedAgain);
        NetworkImageCache::Limits limits;
        limits.maxBytes = kLimit;
        limits.failureMemoryMs = memoryMs;
        NetworkImageCache cache(QString(), limits);
        const QString url =
            path == QLatin1String("refused")
                ? QStringLiteral("http://127.0.0.1:%1/p.jpg").arg(TestHttpServer::closedPort())
                : m_server.url(path);
        QString firstError;
        int firstCount = 0;
        for (int card = 0; card < 3; ++card) {
            QObject requester;
            const auto result = startLoad(cache, url, kCard, &requester);
            QTRY_VERIFY_WITH_TIMEOUT(result->ended, 20000);
            QVERIFY(result->image.isNull());
            QVERIFY(!result->error.isEmpty());
            if (card == 0) {
                firstError = result->error;
                firstCount = int(m_server.requests().size());
                QVERIFY(path == QLatin1String("refused") || firstCount > 0);
                continue;
            }
            QCOMPARE(result->error, firstError);
            QCOMPARE(int(m_server.requests().size()) > firstCount * card, fetchedAgain);
        }
        QCOMPARE(cache.rememberedFailure(url).isEmpty(), fetchedAgain);
    }

    // A body past the limit ends as soon as the limit is passed, whether or not it announced
    // its length; here the server then stops sending but keeps the connection open.
    void overflowRefusedAtOnce_data() {
        QTest::addColumn<QString>("framing");
        QTest::newRow("chunked") << "chunked";
        QTest::newRow("content length") << "length";
        QTest::newRow("ended by closing") << "close";
    }
    void overflowRefusedAtOnce() {
        QFETCH(QString, framing);
        TestHttpResponse response = picture(QByteArray(4 * kLimit, 'x'));
        response.chunked = framing == QLatin1String("chunked");
        response.closeDelimited = framing == QLatin1String("close");
        response.stallAfterBytes = 2 * kLimit;
        const QString path = QStringLiteral("/overflow-%1.jpg").arg(framing);
        m_server.routeResponse("GET", path, response);
        NetworkImageCache::Limits limits;
        limits.maxBytes = kLimit;
        NetworkImageCache cache(QString(), limits);
        const auto result = startLoad(cache, m_server.url(path));
        QTRY_VERIFY_WITH_TIMEOUT(result->ended, 60000);
        QCOMPARE(result->error, kTooLarge);
    }

    // A server trickling its bytes is ended by the transfer's deadline, and while its
    // transfers hold every connection to the host, a picture of that host still arrives.
    void deadlineEndsATricklingTransfer() {
        TestHttpResponse trickle = picture(QByteArray(100000, 'x'));
        trickle.bytesPerSecond = 1;
        for (int i = 0; i < 6; ++i) {
            m_server.routeResponse("GET", QStringLiteral("/trickle/%1.jpg").arg(i), trickle);
        }
        NetworkImageCache::Limits limits;
        limits.transferDeadlineMs = 1500;
        NetworkImageCache cache(QString(), limits);
        QList<std::shared_ptr<Result>> trickles;
        for (int i = 0; i < 6; ++i) {
            trickles << startLoad(cache, m_server.url(QStringLiteral("/trickle/%1.jpg").arg(i)));
        }
        const auto behind = startLoad(cache, m_server.url(QStringLiteral("/small.png")));
        QTRY_VERIFY_WITH_TIMEOUT(behind->ended, 30000);
        QVERIFY2(!behind->image.isNull(), qPrintable(behind->error));
        for (const auto& result : trickles) {
            QTRY_VERIFY_WITH_TIMEOUT(result->ended, 30000);
            QVERIFY2(result->error.contains(QLatin1String("deadline")), qPrintable(result->error));
        }
    }

    // Decodes waiting for a thread whose requesters all went are dropped before they start;
    // a picture another requester still shows is decoded.
    void queuedDecodesOfGoneRequestersDropped() {
        NetworkImageCache::Limits limits;
        limits.decodeThreads = 1;
        NetworkImageCache cache(QString(), limits);
        PoolBlocker blocker(cache.decodePool());
        constexpr int kCards = 12;
        QList<QObject*> cards;
        QList<std::shared_ptr<Result>> results;
        for (int i = 0; i < kCards; ++i) {
            cards << new QObject();
            results << startLoad(cache, m_server.url(QStringLiteral("/square/%1.jpg").arg(i)), kCard,
                                 cards.last());
        }
        // Two cards show the same picture; one of them goes.
        auto* sharing = new QObject();
        const auto shared = startLoad(cache, m_server.url(QStringLiteral("/square/1.jpg")), kCard, sharing);
        QTRY_COMPARE_WITH_TIMEOUT(cache.decodesQueued(), kCards, 20000);
        const qint64 decodesBefore = ThumbnailDecoder::decodesRun();
        for (int i = 0; i < kCards; i += 2) {
            delete cards[i];
        }
        delete cards[1];
        QCOMPARE(cache.decodesDropped(), kCards / 2);
        blocker.release();
        for (int i = 0; i < kCards; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(results[i]->ended, 20000);
            if (i % 2 == 0) {
                QCOMPARE(results[i]->error, kNoLongerWanted);
            } else {
                QVERIFY2(results[i]->image.size() == kCard, qPrintable(results[i]->error));
            }
        }
        QTRY_VERIFY(shared->ended);
        QCOMPARE(shared->image.size(), kCard);
        QCOMPARE(ThumbnailDecoder::decodesRun() - decodesBefore, kCards / 2);
        // Every decode queued behind the blocked thread of the cache's own pool (the wait for
        // decodesQueued above): none went to Qt's global pool, whose thread count other work in
        // this process changes at any moment.
        for (int i = 3; i < kCards; i += 2) {
            delete cards[i];
        }
        delete sharing;
    }

    // A card that scrolled away before its picture was decoded, shown again, and the same
    // picture at another size: decoded from the bytes fetched once, not fetched again.
    void droppedDecodeDecodedAgainWithoutATransfer() {
        NetworkImageCache::Limits limits;
        limits.decodeThreads = 1;
        NetworkImageCache cache(QString(), limits);
        const QString path = QStringLiteral("/square/39.jpg");
        const QString url = m_server.url(path);
        {
            PoolBlocker blocker(cache.decodePool());
            auto* card = new QObject();
            const auto gone = startLoad(cache, url, kCard, card);
            QTRY_COMPARE_WITH_TIMEOUT(cache.decodesQueued(), 1, 20000);
            delete card;
            QTRY_VERIFY(gone->ended);
            QCOMPARE(gone->error, kNoLongerWanted);
            blocker.release();
        }
        QObject again;
        const auto shown = startLoad(cache, url, kCard, &again);
        QTRY_VERIFY_WITH_TIMEOUT(shown->ended, 20000);
        QVERIFY2(shown->image.size() == kCard, qPrintable(shown->error));
        const auto larger = startLoad(cache, url, kCard * 2, &again);
        QTRY_VERIFY_WITH_TIMEOUT(larger->ended, 20000);
        QVERIFY2(larger->image.size() == kCard * 2, qPrintable(larger->error));
        QCOMPARE(m_server.requestCount(path), 1);
    }

    // A body ended by the server closing the connection is whole only when the picture is; a
    // cut one, and an answer that is no picture, fail, stay off the disk cache and are fetched
    // again (here: by the next start, once the server sends the picture). A whole body is kept.
    void cutOrWrongBodyNotKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("whole");
        QTest::newRow("cut JPEG ended by closing") << "cut-jpeg" << false;
        QTest::newRow("cut PNG ended by closing") << "cut-png" << false;
        QTest::newRow("HTML page with a day's cache header") << "html" << false;
        QTest::newRow("HTML page with a day's cache header, behind a redirect") << "html-redirected" << false;
        QTest::newRow("whole JPEG ended by closing") << "jpeg" << true;
        QTest::newRow("JPEG with bytes after its end, ended by closing") << "jpeg-trailer" << true;
        QTest::newRow("whole PNG ended by closing") << "png" << true;
        // A BMP states its size: cut, it is no longer shown half filled and kept.
        QTest::newRow("cut BMP ended by closing") << "cut-bmp" << false;
        QTest::newRow("whole BMP ended by closing") << "bmp" << true;
    }
    void cutOrWrongBodyNotKept() {
        QFETCH(QString, kind);
        QFETCH(bool, whole);
        const QImage source = noisy(160, 120, 7);
        const QByteArray format = kind.endsWith(QLatin1String("png"))   ? "png"
                                  : kind.endsWith(QLatin1String("bmp")) ? "bmp"
                                                                        : "jpeg";
        const QByteArray wholeBytes = encoded(source, format, 90);
        const QByteArray type = "image/" + format;
        QByteArray first;
        if (kind.startsWith(QLatin1String("cut-"))) {
            first = wholeBytes.left(wholeBytes.size() / 2);
        } else if (kind.startsWith(QLatin1String("html"))) {
            first = "<html><body><h1>Service busy</h1></body></html>";
        } else if (kind == QLatin1String("jpeg-trailer")) {
            first = wholeBytes + QByteArray(300, '\x5a');
        } else {
            first = wholeBytes;
        }
        const bool html = kind.startsWith(QLatin1String("html"));
        TestHttpResponse answer = picture(first, html ? QByteArray("text/html") : type);
        answer.closeDelimited = !html;
        answer.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=86400")));
        // `path` answers; `url` is what the cache is asked for (a redirect to `path`, or it).
        const QString path = QStringLiteral("/kept/%1.jpg").arg(kind);
        m_server.routeResponse("GET", path, answer);
        QString url = m_server.url(path);
        if (kind.endsWith(QLatin1String("redirected"))) {
            TestHttpResponse hop;
            hop.status = 302;
            hop.headers.append(qMakePair(QByteArray("Location"), url.toUtf8()));
            m_server.routeResponse("GET", QStringLiteral("/hop") + path, hop);
            url = m_server.url(QStringLiteral("/hop") + path);
        }
        QTemporaryDir disk;
        const QSize size(160, 120);
        {
            NetworkImageCache cache(disk.path(), NetworkImageCache::Limits{});
            const auto result = startLoad(cache, url, size);
            QTRY_VERIFY_WITH_TIMEOUT(result->ended, 20000);
            QCOMPARE(result->image.isNull(), !whole);
            QCOMPARE(onDisk(disk.path(), m_server.url(path)), whole);
            // The failure is remembered for a while: a card made meanwhile does not ask again.
            cache.clearMemory();
            const auto again = startLoad(cache, url, size);
            QTRY_VERIFY(again->ended);
            QCOMPARE(again->image.isNull(), !whole);
            QCOMPARE(m_server.requestCount(path), 1);
            if (whole) {
                return;
            }
        }
        // The next start asks the server again, which now sends the picture, and keeps it.
        TestHttpResponse healed = picture(wholeBytes, type);
        healed.headers = answer.headers;
        m_server.routeResponse("GET", path, healed);
        NetworkImageCache restarted(disk.path(), NetworkImageCache::Limits{});
        const auto result = startLoad(restarted, url, size);
        QTRY_VERIFY_WITH_TIMEOUT(result->ended, 20000);
        QVERIFY2(!result->image.isNull(), qPrintable(result->error));
        QCOMPARE(result->image.size(), size);
        QCOMPARE(m_server.requestCount(path), 2);
        QVERIFY(onDisk(disk.path(), m_server.url(path)));
    }

    // A picture the server compressed (Content-Encoding: gzip) is kept on disk like any other:
    // the next start shows it from there, with the server gone. Cut, it is not kept.
    void compressedPictureKeptOnDisk_data() {
        QTest::addColumn<QString>("framing");
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<bool>("whole");
        QTest::newRow("gzip with its length") << "length" << true << true;
        QTest::newRow("gzip ended by closing") << "close" << true << true;
        QTest::newRow("gzip chunked") << "chunked" << true << true;
        QTest::newRow("gzip cut, ended by closing") << "close" << true << false;
        QTest::newRow("not compressed, with its length") << "length" << false << true;
    }
    void compressedPictureKeptOnDisk() {
        QFETCH(QString, framing);
        QFETCH(bool, compressed);
        QFETCH(bool, whole);
        const QByteArray jpeg = encoded(noisy(160, 120, 9), "jpeg", 90);
        QByteArray body = jpeg;
        if (compressed) {
            body = PictureFixtures::gzipped(whole ? jpeg : jpeg.left(jpeg.size() / 2));
            QVERIFY(!body.isEmpty());
        }
        TestHttpResponse answer = picture(body);
        answer.chunked = framing == QLatin1String("chunked");
        answer.closeDelimited = framing == QLatin1String("close");
        answer.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=86400")));
        if (compressed) {
            answer.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        }
        auto server = std::make_unique<TestHttpServer>();
        server->routeResponse("GET", QStringLiteral("/photo.jpg"), answer);
        QVERIFY(server->listen());
        const QString url = server->url(QStringLiteral("/photo.jpg"));
        const QSize size(160, 120);
        QTemporaryDir disk;
        const auto first = loadInFreshCache(disk.path(), url, size);
        QVERIFY(first->ended);
        QCOMPARE(first->image.isNull(), !whole);
        QCOMPARE(onDisk(disk.path(), url), whole);
        if (!whole) {
            return;
        }
        server.reset();
        const auto restarted = loadInFreshCache(disk.path(), url, size);
        QVERIFY2(!restarted->image.isNull(), qPrintable(restarted->error));
        QCOMPARE(restarted->image.size(), size);
    }

    // A kept picture the server must confirm before each use: asked with its tag, the server
    // answers "not modified", the picture comes from disk and stays there.
    void revalidatedPictureStaysKept() {
        const QByteArray jpeg = encoded(noisy(160, 120, 12), "jpeg", 90);
        const QString path = QStringLiteral("/revalidated.jpg");
        m_server.route("GET", path, [jpeg](const TestHttpRequest& request) {
            TestHttpResponse answer =
                picture(request.header("If-None-Match") == "\"v1\"" ? QByteArray() : jpeg);
            answer.status = answer.body.isEmpty() ? 304 : 200;
            answer.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
            answer.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"v1\"")));
            return answer;
        });
        const QString url = m_server.url(path);
        QTemporaryDir disk;
        for (int start = 1; start <= 2; ++start) {
            const auto result = loadInFreshCache(disk.path(), url, QSize(160, 120));
            QVERIFY2(!result->image.isNull(), qPrintable(result->error));
            QVERIFY(onDisk(disk.path(), url));
        }
        QCOMPARE(m_server.requestCount(path), 2);
        QCOMPARE(m_server.requests().constLast().header("If-None-Match"), QByteArray("\"v1\""));
    }

    // A picture in a format whose end is not walked here, sent without a length, may be cut:
    // it is shown (when it decodes) but not kept on disk, so the next start asks again. With a
    // length, or chunked (the last chunk ends it), it is kept and the next start reads it
    // from disk.
    void uncheckedPictureKeptOnlyWithItsLength_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("framing");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("kept");
        QTest::newRow("TIFF ended by closing") << QByteArray("tiff") << "close" << true << false;
        QTest::newRow("TIFF with its length") << QByteArray("tiff") << "length" << true << true;
        QTest::newRow("TIFF chunked") << QByteArray("tiff") << "chunked" << true << true;
        QTest::newRow("AVIF ended by closing") << QByteArray("avif") << "close" << false << false;
    }
    void uncheckedPictureKeptOnlyWithItsLength() {
        QFETCH(QByteArray, format);
        QFETCH(QString, framing);
        QFETCH(bool, shown);
        QFETCH(bool, kept);
        if (format == "tiff" && !QImageWriter::supportedImageFormats().contains("tiff")) {
            QSKIP("no TIFF writer here");
        }
        const QByteArray body =
            format == "tiff" ? encoded(noisy(160, 120, 4), "tiff") : PictureFixtures::avifStart();
        TestHttpResponse answer = picture(body, "image/" + format);
        answer.chunked = framing == QLatin1String("chunked");
        answer.closeDelimited = framing == QLatin1String("close");
        answer.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=86400")));
        const QString path = QStringLiteral("/unchecked/%1-%2").arg(QString::fromLatin1(format), framing);
        m_server.routeResponse("GET", path, answer);
        const QString url = m_server.url(path);
        QTemporaryDir disk;
        for (int start = 1; start <= 2; ++start) {
            const auto result = loadInFreshCache(disk.path(), url, QSize(160, 120));
            QVERIFY(result->ended);
            QVERIFY2(result->image.isNull() != shown, qPrintable(result->error));
            QCOMPARE(onDisk(disk.path(), url), kept);
            // Kept, the next start reads it from disk; else it asks the server again.
            QCOMPARE(m_server.requestCount(path), kept ? 1 : start);
        }
    }

    // Destroyed with many decodes queued, the cache abandons them: at most the one running
    // when it went is decoded, and every load ends.
    void destroyedWithDecodesQueuedAbandonsThem() {
        NetworkImageCache::Limits limits;
        limits.decodeThreads = 1;
        auto* cache = new NetworkImageCache(QString(), limits);
        PoolBlocker blocker(cache->decodePool());
        constexpr int kLoads = 30;
        QList<std::shared_ptr<Result>> results;
        for (int i = 0; i < kLoads; ++i) {
            results << startLoad(*cache, m_server.url(QStringLiteral("/square/%1.jpg").arg(i)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(cache->decodesQueued(), kLoads, 20000);
        const qint64 decodesBefore = ThumbnailDecoder::decodesRun();
        blocker.release();
        delete cache;
        QVERIFY(ThumbnailDecoder::decodesRun() - decodesBefore <= 1);
        int cut = 0;
        for (const auto& result : results) {
            QTRY_VERIFY(result->ended);
            cut += result->error == kCacheGone ? 1 : 0;
        }
        QVERIFY2(cut >= kLoads - 1, qPrintable(QString::number(cut)));
    }

private:
    static constexpr int kLimit = 64 * 1024;
    std::unique_ptr<TestEnvironment> m_env;
    QTemporaryDir m_dir;
    TestHttpServer m_server;
};

QTEST_MAIN(ImageCacheLimitsTest)
#include "tst_image_cache_limits.moc"
