#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QUrl>

// The image cache's folder on disk. The network access offers it each answer it may keep, as
// the bytes arrive; those bytes go nowhere here. The folder is written only once the image
// cache has looked at the whole body: that body, under the metadata the network access made
// for the answer. So a cut answer is never written, and an answer the network access never
// hands over at its end (it does not for a compressed one) is kept like any other.
//
// An entry holds the body as it was received (decoded, when the server compressed it) and
// states its length, so an answer read back from the folder is known whole by its length.
class CheckedDiskCache : public QNetworkDiskCache {
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override;
    void insert(QIODevice* device) override;
    // Also how the network access cancels an answer it was making.
    bool remove(const QUrl& url) override;
    void updateMetaData(const QNetworkCacheMetaData& metaData) override;

    // `body` is the whole answer the network access made for `url`: it is written to the
    // folder. Nothing is written for an answer it made none for (one read from the folder, or
    // one it may not keep).
    void keep(const QUrl& url, const QByteArray& body);
    // The answer being made for `url` is not kept; what the folder holds stays. Whether one
    // was being made.
    bool release(const QUrl& url);
    // Nor what the folder holds for `url`.
    void forget(const QUrl& url);

private:
    class Sink;

    // The answers being made, by the device the network access writes them to.
    QHash<QIODevice*, QNetworkCacheMetaData> m_answers;
    bool m_direct = false;  // the folder's own rewrite of an entry, passed straight through
};
