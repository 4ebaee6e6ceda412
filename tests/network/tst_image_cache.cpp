// The real image cache against local HTTP servers: many pictures whose replies end together,
// in bursts or in any order, some missing or undecodable, requesters that go away while their
// picture loads, and the cache itself destroyed with loads pending.
#include <QBuffer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>
#include <memory>

#include "platform/core/app_exception.h"
#include "platform/image/network_image_cache.h"
#include "platform/logging/logger.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"

namespace {
constexpr int kImages = 60;
const QString kCacheGone = QStringLiteral("image cache went away");

enum class Kind { Picture, Missing, Junk };

Kind kindOf(int index) {
    if (index % 10 == 3) {
        return Kind::Missing;
    }
    return index % 10 == 7 ? Kind::Junk : Kind::Picture;
}

QRgb colourOf(int index) {
    return QColor::fromHsv((index * 37) % 360, 200, 220).rgb();
}

// Each picture its own: its size and colour tell which URL it came from.
QByteArray pictureOf(int index, int side) {
    QImage image(side + index, side, QImage::Format_RGB32);
    image.fill(colourOf(index));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Outcome {
    bool ended = false;
    bool quiet = false;       // its requester was gone when it ended
    bool afterCache = false;  // it ended after the cache was destroyed
    QImage image;
    QString error;
};

// Shared by the test and the loads, which may outlive a failed test.
struct Board {
    explicit Board(int loads) : outcomes(loads) {}
    std::vector<Outcome> outcomes;
    int ended = 0;
    NetworkImageCache* cache = nullptr;  // owned here in the tests that destroy it mid-way
    bool cacheGone = false;
    int destroyCacheAt = -1;  // the number of ended loads at which the cache is destroyed
    // Called as a load ends with its requester still there (a card showing its picture).
    std::function<void(int)> onShown;
};

// Loads like a card: whatever the load ends with, a gone requester makes it end quietly.
QCoro::Task<> loadFor(QPointer<QObject> requester, bool guarded, NetworkImageCache* cache, QString url,
                      std::shared_ptr<Board> board, int slot) {
    Outcome outcome;
    try {
        outcome.image = co_await cache->load(url);
    } catch (const AppException& error) {
        outcome.error = error.message();
    }
    outcome.ended = true;
    outcome.afterCache = board->cacheGone;
    outcome.quiet = guarded && !requester;
    board->outcomes[size_t(slot)] = outcome;
    ++board->ended;
    if (board->ended == board->destroyCacheAt && board->cache) {
        delete std::exchange(board->cache, nullptr);
        board->cacheGone = true;
    }
    if (!outcome.quiet && board->onShown) {
        board->onShown(slot);
    }
}
}  // namespace

class ImageCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        m_env = std::make_unique<TestEnvironment>();
        for (int i = 0; i < kImages; ++i) {
            m_small[size_t(i)] = pictureOf(i, 24);
            m_large[size_t(i)] = pictureOf(i, 900);
        }
        // Three servers: the network access opens six connections per server, so up to
        // eighteen replies end at the same moment.
        for (auto& server : m_servers) {
            server = std::make_unique<TestHttpServer>();
            QVERIFY(server->listen());
        }
        for (int i = 0; i < kImages; ++i) {
            serverOf(i).route("GET", pathOf(i), [this, i](const TestHttpRequest&) {
                TestHttpResponse response;
                response.delayMs = m_delays[size_t(i)];
                switch (kindOf(i)) {
                    case Kind::Missing:
                        response.status = 404;
                        response.body = "no such picture";
                        break;
                    case Kind::Junk:
                        response.body = "this is not a picture";
                        response.headers.append(
                            qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
                        break;
                    case Kind::Picture:
                        response.body = m_useLarge ? m_large[size_t(i)] : m_small[size_t(i)];
                        response.headers.append(
                            qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
                        break;
                }
                return response;
            });
        }
    }

    void init() {
        m_useLarge = false;
        for (auto& server : m_servers) {
            server->clearRequests();
        }
    }

    // Every picture arrives whole at the load that asked for it, each failure with its own
    // text, and two loads of one URL share one transfer.
    void manyPicturesEndingTogether_data() { timings(); }
    void manyPicturesEndingTogether() {
        QFETCH(QString, timing);
        setDelays(timing);
        QTemporaryDir disk;
        NetworkImageCache cache(disk.path(), NetworkImageCache::Limits{});
        auto board = std::make_shared<Board>(2 * kImages);
        for (int i = 0; i < kImages; ++i) {
            loadFor(nullptr, false, &cache, urlOf(i), board, 2 * i);
            loadFor(nullptr, false, &cache, urlOf(i), board, 2 * i + 1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(board->ended, 2 * kImages, 30000);
        for (int slot = 0; slot < 2 * kImages; ++slot) {
            const int i = slot / 2;
            const Outcome& outcome = board->outcomes[size_t(slot)];
            QVERIFY2(isWhatWasServed(i, 24, outcome),
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(outcome.error)));
            if (kindOf(i) == Kind::Picture) {
                QCOMPARE(cache.cached(urlOf(i)).size(), QSize(24 + i, 24));
            }
        }
        for (int i = 0; i < kImages; ++i) {
            QCOMPARE(serverOf(i).requestCount(pathOf(i)), 1);
        }
        QCOMPARE(cache.transfersInFlight(), 0);
    }

    // Requesters go away while their pictures load, some before any reply, some as their
    // neighbours' pictures arrive: their loads end quietly, the others still get theirs, and
    // the pictures of the gone ones are kept for when they come back.
    void requestersGoneWhileLoading_data() { timings(); }
    void requestersGoneWhileLoading() {
        QFETCH(QString, timing);
        setDelays(timing);
        NetworkImageCache cache(QString(), NetworkImageCache::Limits{});
        auto board = std::make_shared<Board>(kImages);
        auto requesters = std::make_shared<std::vector<QPointer<QObject>>>();
        for (int i = 0; i < kImages; ++i) {
            requesters->push_back(new QObject());
        }
        // A card whose picture arrives sees the next card go (a scroll releasing it).
        board->onShown = [requesters](int slot) {
            if (slot % 4 == 0 && slot + 1 < kImages) {
                delete requesters->at(size_t(slot + 1)).data();
            }
        };
        for (int i = 0; i < kImages; ++i) {
            loadFor(requesters->at(size_t(i)), true, &cache, urlOf(i), board, i);
        }
        for (int i = 2; i < kImages; i += 4) {
            delete requesters->at(size_t(i)).data();
        }
        QTRY_COMPARE_WITH_TIMEOUT(board->ended, kImages, 30000);
        int quiet = 0;
        for (int i = 0; i < kImages; ++i) {
            const Outcome& outcome = board->outcomes[size_t(i)];
            if (i % 4 == 2 || requesters->at(size_t(i))) {
                // Gone before any reply, or there to the end.
                QCOMPARE(outcome.quiet, i % 4 == 2);
            }
            quiet += outcome.quiet ? 1 : 0;
            if (kindOf(i) == Kind::Picture) {
                QCOMPARE(cache.cached(urlOf(i)).pixel(0, 0), colourOf(i));
                if (!outcome.quiet) {
                    QCOMPARE(outcome.image.pixel(0, 0), colourOf(i));
                }
            }
        }
        QVERIFY2(quiet >= kImages / 4, qPrintable(QString::number(quiet)));
        for (const QPointer<QObject>& requester : *requesters) {
            delete requester.data();
        }
        QCOMPARE(cache.transfersInFlight(), 0);
    }

    // The cache goes while loads wait on it: before any reply, while replies come in, while
    // pictures decode on the pool. Every load ends: with what its transfer came to when that
    // was settled before, else with an error.
    void destroyedWithLoadsPending_data() {
        QTest::addColumn<QString>("timing");
        QTest::addColumn<int>("destroyAt");
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("leastCut");  // loads that must end with the error
        QTest::newRow("before any reply") << "never" << 0 << false << kImages;
        QTest::newRow("while replies come in") << "random order" << 20 << false << 1;
        QTest::newRow("while pictures decode") << "together" << 1 << true << 1;
    }
    void destroyedWithLoadsPending() {
        QFETCH(QString, timing);
        QFETCH(int, destroyAt);
        QFETCH(bool, large);
        QFETCH(int, leastCut);
        setDelays(timing);
        m_useLarge = large;
        auto board = std::make_shared<Board>(kImages);
        board->cache = new NetworkImageCache(QString(), NetworkImageCache::Limits{});
        board->destroyCacheAt = destroyAt;
        for (int i = 0; i < kImages; ++i) {
            loadFor(nullptr, false, board->cache, urlOf(i), board, i);
        }
        if (destroyAt == 0) {
            QTRY_VERIFY(requestsSeen() > 0);
            delete std::exchange(board->cache, nullptr);
            board->cacheGone = true;
        }
        QTRY_COMPARE_WITH_TIMEOUT(board->ended, kImages, 30000);
        QVERIFY(board->cacheGone);
        int cut = 0;
        for (int i = 0; i < kImages; ++i) {
            const Outcome& outcome = board->outcomes[size_t(i)];
            if (outcome.afterCache && outcome.error == kCacheGone) {
                ++cut;
            } else {
                QVERIFY2(isWhatWasServed(i, large ? 900 : 24, outcome), qPrintable(outcome.error));
            }
        }
        QVERIFY2(cut >= leastCut, qPrintable(QString::number(cut)));
    }

private:
    static bool isWhatWasServed(int index, int side, const Outcome& outcome) {
        switch (kindOf(index)) {
            case Kind::Picture:
                return outcome.image.size() == QSize(side + index, side) &&
                       outcome.image.pixel(0, 0) == colourOf(index);
            case Kind::Missing:
                return outcome.image.isNull() && outcome.error.contains(QLatin1String("Not Found"));
            case Kind::Junk:
                return outcome.image.isNull() &&
                       outcome.error.startsWith(QLatin1String("cannot decode image: "));
        }
        return false;
    }
    static QString pathOf(int index) { return QStringLiteral("/pictures/%1.png").arg(index); }
    TestHttpServer& serverOf(int index) { return *m_servers[size_t(index % 3)]; }
    QString urlOf(int index) { return serverOf(index).url(pathOf(index)); }
    int requestsSeen() const {
        int count = 0;
        for (const auto& server : m_servers) {
            count += int(server->requests().size());
        }
        return count;
    }

    static void timings() {
        QTest::addColumn<QString>("timing");
        QTest::newRow("together") << "together";
        QTest::newRow("in bursts") << "in bursts";
        QTest::newRow("random order") << "random order";
    }

    void setDelays(const QString& timing) {
        QRandomGenerator random(44);
        for (int i = 0; i < kImages; ++i) {
            int delay = 0;
            if (timing == QLatin1String("together")) {
                delay = 150;
            } else if (timing == QLatin1String("in bursts")) {
                delay = (i / 12) * 40;
            } else if (timing == QLatin1String("random order")) {
                delay = int(random.bounded(160));
            } else {
                delay = -1;  // never answers
            }
            m_delays[size_t(i)] = delay;
        }
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::array<std::unique_ptr<TestHttpServer>, 3> m_servers;
    std::array<int, kImages> m_delays{};
    std::array<QByteArray, kImages> m_small;
    std::array<QByteArray, kImages> m_large;
    bool m_useLarge = false;
};

QTEST_MAIN(ImageCacheTest)
#include "tst_image_cache.moc"
