#pragma once

#include <QCache>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Thumbnails fetched over the network, kept in memory and on disk (the application's cache
// folder). It has its own network access (never the signed API client), fetches only http
// and https, bounds the size and time of a transfer and the size of the decoded picture, and
// merges concurrent requests for one URL into one transfer.
//
// Every load of a URL awaits the one result of its transfer (a future the cache fulfils), so
// no load depends on a signal reaching it; a load touches nothing of the cache after its wait.
// Destroyed with loads pending, the cache ends each of them with an error.
class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 8 * 1024 * 1024;  // body size
        int transferTimeoutMs = 20000;      // no progress for this long ends the transfer
        int maxDimension = 4096;            // larger pictures are decoded scaled down
        int memoryCacheKiB = 64 * 1024;
    };

    explicit NetworkImageCache(QObject* parent = nullptr);
    NetworkImageCache(const QString& diskCacheDir, Limits limits, QObject* parent = nullptr);
    ~NetworkImageCache() override;

    static NetworkImageCache& instance();

    // The picture at `url`; throws AppException for a URL that may not be fetched, a failed
    // transfer, an oversized body or undecodable bytes.
    QCoro::Task<QImage> load(QString url);
    // The picture when it is already in memory (no transfer).
    QImage cached(const QString& url) const;
    void clearMemory();
    // The URLs being fetched or decoded now.
    int transfersInFlight() const { return int(m_inFlight.size()); }

private:
    // What one transfer came to: a picture, or a null image and the error text.
    struct Outcome {
        QImage image;
        QString error;
    };
    struct Transfer;

    // The result of the URL's transfer, the running one or one started now.
    QFuture<Outcome> transferFor(const QString& url);
    void onReplyFinished(const QString& url, QNetworkReply* reply);
    void finishTransfer(const QString& url, const Outcome& outcome);

    QNetworkAccessManager* m_network = nullptr;
    Limits m_limits;
    QCache<QString, QImage> m_memory;
    QHash<QString, std::shared_ptr<Transfer>> m_inFlight;
};
