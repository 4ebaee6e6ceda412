#pragma once

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Thumbnails fetched over the network, kept in memory and on disk (the application's cache
// folder). It has its own network access (never the signed API client), fetches only http
// and https, bounds the size and time of a transfer and the size of the decoded picture, and
// merges concurrent requests for one URL into one transfer.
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

Q_SIGNALS:
    // Internal: a transfer ended (null image and a text on failure).
    void transferFinished(const QString& url, const QImage& image, const QString& error);

private:
    void startTransfer(const QString& url);

    QNetworkAccessManager* m_network = nullptr;
    Limits m_limits;
    QCache<QString, QImage> m_memory;
    QHash<QString, QPointer<QNetworkReply>> m_inFlight;
};
