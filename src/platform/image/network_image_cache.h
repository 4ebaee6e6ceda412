#pragma once

#include <QCache>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <memory>

#include "platform/image/thumbnail_decoder.h"

class CheckedDiskCache;
class QNetworkAccessManager;
class QNetworkReply;

// Thumbnails fetched over the network, kept in memory and on disk (the application's cache
// folder). It has its own network access (never the signed API client), fetches only http
// and https, and merges concurrent requests for one URL into one transfer.
//
// A load names the size it shows (device pixels): the picture is decoded to that size, on a
// small pool of the cache's own (never Qt's global pool, which painting uses), and kept once
// per URL and size in memory bounded in bytes. A load also names its requester: when every
// requester of a picture has gone, its decode is dropped before it starts, and a transfer
// still waiting for a connection is not made.
//
// A transfer is bounded in bytes (counted as they arrive, with or without a length), in
// silence and in total time; at most a few run per host at once (the network access's own
// connections per host), so a deadline counts from the moment a transfer has a connection. A
// URL that failed is remembered for a while and fails again at once instead of being fetched;
// one whose picture is in a format no reader here decodes, for as long as the cache lives.
//
// Only a whole answer is kept: a body without a length (ended by the server closing the
// connection) whose picture stops before its end is a failed transfer, and a body that does
// not decode is dropped from memory and from the disk cache, so a later fetch asks the server.
// A body without a length in a format whose end is not walked here (PictureBytes) is shown
// but not kept on disk. A compressed answer is kept as its decoded bytes, like any other.
//
// The budgets in memory are given for device pixel ratio 1 and grow with the square of the
// sharpest screen's ratio, as the pictures decoded for it do.
//
// Every load of a URL awaits the one result of its request (a future the cache fulfils), so
// no load depends on a signal reaching it; a load touches nothing of the cache after its wait.
// Destroyed with loads pending, the cache ends each of them with an error and abandons the
// decodes not yet started.
class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 8 * 1024 * 1024;  // body size
        int transferTimeoutMs = 20000;      // no progress for this long ends the transfer
        int transferDeadlineMs = 30000;     // a transfer ends after this long on its connection
        int maxDimension = 4096;            // largest side decoded for a load that names no size
        int maxSourceSide = 20000;          // a header claiming more is refused undecoded
        qint64 maxSourcePixels = 100'000'000;
        qint64 maxWholeDecodePixels = 24'000'000;  // formats that cannot decode scaled (all but JPEG)
        int memoryCacheKiB = 64 * 1024;            // the decoded pictures kept (at ratio 1)
        int bytesCacheKiB = 16 * 1024;             // the fetched bodies kept for decoding again
        // On disk: a large History's thumbnails as servers send them (some send photos of
        // hundreds of KiB), so scrolling it through asks the server once per picture.
        qint64 diskCacheBytes = qint64(1024) * 1024 * 1024;
        int decodeThreads = 2;
        int connectionsPerHost = 6;
        int failureMemoryMs = 120000;  // a failed URL fails at once for this long
        int failuresRemembered = 512;
        int unreadableRemembered = 4096;  // pictures in a format no reader decodes, for the run
    };

    explicit NetworkImageCache(QObject* parent = nullptr);
    NetworkImageCache(const QString& diskCacheDir, Limits limits, QObject* parent = nullptr);
    ~NetworkImageCache() override;

    // The application's cache; it is destroyed as the application object goes, abandoning the
    // decodes still queued.
    static NetworkImageCache& instance();

    // The picture at `url`, covering `shown` (device pixels; empty: the picture bounded by
    // maxDimension). `requester` is what shows it: once every requester of the picture is
    // destroyed, the load ends with an error without its decode. Without a requester the
    // load is always wanted. Throws AppException for a URL that may not be fetched, a failed
    // transfer (or one that failed a short while ago), an oversized body or undecodable bytes.
    QCoro::Task<QImage> load(QString url, QSize shown = QSize(), QObject* requester = nullptr);
    // The picture when it is already in memory at that size (no transfer).
    QImage cached(const QString& url, QSize shown = QSize()) const;
    // Why `url` failed when it did so a short while ago (it fails again at once meanwhile).
    QString rememberedFailure(const QString& url) const;
    void clearMemory();
    // The URLs being fetched, waiting for a connection or being decoded now.
    int transfersInFlight() const { return int(m_requests.size()); }
    // Decodes waiting for a thread of the pool.
    int decodesQueued() const;
    // How many decodes were dropped before they started, their requesters gone.
    int decodesDropped() const { return m_decodesDropped; }
    // The pool the pictures are decoded on (benches and tests look at it).
    QThreadPool& decodePool() { return m_decoders; }
    // The device pixel ratio the memory budget is sized for (the sharpest screen's unless set).
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);

private:
    struct Outcome {
        QImage image;
        QString error;
    };
    struct Request;
    struct Fetch;
    struct DecodeJob;
    struct Failure {
        QString error;
        QDeadlineTimer expires;
    };

    std::shared_ptr<Request> requestFor(const QString& url, QSize shown);
    void addRequester(const std::shared_ptr<Request>& request, QObject* requester);
    void requesterGone(const QString& key, const QObject* requester);
    void startOrQueue(const std::shared_ptr<Fetch>& fetch);
    void startFetch(const std::shared_ptr<Fetch>& fetch);
    void onFetchFinished(const std::shared_ptr<Fetch>& fetch, QNetworkReply* reply);
    void startNextFetch(const QString& host);
    void queueDecode(const std::shared_ptr<Request>& request, const QByteArray& bytes);
    void onDecoded(const QString& key, const ThumbnailDecoder::Result& result);
    void finishRequest(const QString& key, const Outcome& outcome);
    void rememberFailure(const QString& url, const QString& error);
    void rememberUnreadable(const QString& url, const QString& error);
    void followScreens();

    QNetworkAccessManager* m_network = nullptr;
    CheckedDiskCache* m_disk = nullptr;
    Limits m_limits;
    qreal m_devicePixelRatio = 1;
    QCache<QString, QImage> m_memory;
    // Bodies as fetched, by URL: a picture whose decode was dropped (its card scrolled away)
    // or that is wanted at another size is decoded again without a second transfer.
    QCache<QString, QByteArray> m_bodies;
    QHash<QString, std::shared_ptr<Request>> m_requests;  // by URL and size
    QHash<QString, std::shared_ptr<Fetch>> m_fetches;     // by URL
    QHash<QString, int> m_fetchesRunning;                 // by host
    QHash<QString, QList<std::shared_ptr<Fetch>>> m_fetchesWaiting;
    QHash<QString, Failure> m_failures;  // by URL
    QList<QString> m_failureOrder;       // oldest first
    // Where a redirected URL's answer came from (the disk cache keeps it under that URL), until
    // its bytes have decoded.
    QHash<QString, QUrl> m_answeredAt;
    QHash<QString, QString> m_unreadable;  // by URL, for the run
    QList<QString> m_unreadableOrder;
    int m_decodesDropped = 0;
    QThreadPool m_decoders;
};
