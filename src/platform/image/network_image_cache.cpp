#include "platform/image/network_image_cache.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent>
#include <utility>

#include "platform/core/app_exception.h"
#include "platform/core/queued_future.h"
#include "platform/network/fetchable_url.h"
#include "platform/paths/app_paths.h"

namespace {

struct Decoded {
    QImage image;
    QString error;
};

Decoded decode(const QByteArray& bytes, int maxDimension) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxDimension || size.height() > maxDimension)) {
        reader.setScaledSize(size.scaled(maxDimension, maxDimension, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {QImage(), reader.errorString()};
    }
    return {std::move(image), QString()};
}

}  // namespace

// One URL being fetched, then decoded. Its promise is fulfilled exactly once, by the cache.
struct NetworkImageCache::Transfer {
    QPromise<Outcome> promise;
    QPointer<QNetworkReply> reply;  // null once the body is in (decoding)
};

NetworkImageCache::NetworkImageCache(QObject* parent)
    : NetworkImageCache(QDir(AppPaths::cacheDir()).filePath(QStringLiteral("images")), Limits{}, parent) {}

NetworkImageCache::NetworkImageCache(const QString& diskCacheDir, Limits limits, QObject* parent)
    : QObject(parent), m_limits(limits) {
    // Decoding refuses pictures whose pixels would need more than this many MiB.
    QImageReader::setAllocationLimit(256);
    m_memory.setMaxCost(m_limits.memoryCacheKiB);
    m_network = new QNetworkAccessManager(this);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!diskCacheDir.isEmpty()) {
        auto* disk = new QNetworkDiskCache(m_network);
        disk->setCacheDirectory(diskCacheDir);
        disk->setMaximumCacheSize(100 * 1024 * 1024);
        m_network->setCache(disk);
    }
}

NetworkImageCache::~NetworkImageCache() {
    // The pending loads end with an error; they resume later, from their own wake-up events,
    // and never come back here.
    const QHash<QString, std::shared_ptr<Transfer>> pending = std::exchange(m_inFlight, {});
    for (const std::shared_ptr<Transfer>& transfer : pending) {
        if (QNetworkReply* reply = transfer->reply) {
            // abort() reports the end at once: not to this half-destroyed cache.
            disconnect(reply, nullptr, this, nullptr);
            reply->abort();
        }
        transfer->promise.addResult(Outcome{QImage(), QStringLiteral("image cache went away")});
        transfer->promise.finish();
    }
}

NetworkImageCache& NetworkImageCache::instance() {
    static auto* cache = new NetworkImageCache();
    return *cache;
}

QImage NetworkImageCache::cached(const QString& url) const {
    const QImage* image = m_memory.object(url);
    return image ? *image : QImage();
}

void NetworkImageCache::clearMemory() {
    m_memory.clear();
}

QFuture<NetworkImageCache::Outcome> NetworkImageCache::transferFor(const QString& url) {
    if (const auto running = m_inFlight.constFind(url); running != m_inFlight.cend()) {
        return (*running)->promise.future();
    }
    auto transfer = std::make_shared<Transfer>();
    transfer->promise.start();
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(m_limits.transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    reply->setReadBufferSize(m_limits.maxBytes + 1);
    transfer->reply = reply;
    m_inFlight.insert(url, transfer);
    const qint64 maxBytes = m_limits.maxBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            reply->setProperty("klipvaneTooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { onReplyFinished(url, reply); });
    return transfer->promise.future();
}

void NetworkImageCache::onReplyFinished(const QString& url, QNetworkReply* reply) {
    reply->deleteLater();
    const auto transfer = m_inFlight.constFind(url);
    if (transfer == m_inFlight.cend() || (*transfer)->reply != reply) {
        return;
    }
    (*transfer)->reply = nullptr;
    QString error;
    QByteArray bytes;
    if (reply->property("klipvaneTooLarge").toBool()) {
        error = QStringLiteral("image larger than allowed");
    } else if (reply->error() != QNetworkReply::NoError) {
        error = reply->errorString();
    } else {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0 && (status < 200 || status >= 300)) {
            error = QStringLiteral("HTTP status %1").arg(status);
        } else {
            bytes = reply->readAll();
        }
    }
    if (!error.isEmpty()) {
        finishTransfer(url, Outcome{QImage(), error});
        return;
    }
    // The transfer stays in flight while it decodes: a load of the URL meanwhile shares it.
    const int maxDimension = m_limits.maxDimension;
    QFuture<Decoded> future =
        QtConcurrent::run([bytes, maxDimension] { return decode(bytes, maxDimension); });
    auto* watcher = new QFutureWatcher<Decoded>(this);
    connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher, url] {
        watcher->deleteLater();
        const Decoded decoded = watcher->result();
        if (decoded.image.isNull()) {
            finishTransfer(url, Outcome{QImage(), QStringLiteral("cannot decode image: ") + decoded.error});
            return;
        }
        m_memory.insert(url, new QImage(decoded.image),
                        int(qMax<qint64>(1, decoded.image.sizeInBytes() / 1024)));
        finishTransfer(url, Outcome{decoded.image, QString()});
    });
    watcher->setFuture(future);
}

void NetworkImageCache::finishTransfer(const QString& url, const Outcome& outcome) {
    const std::shared_ptr<Transfer> transfer = m_inFlight.take(url);
    if (!transfer) {
        return;
    }
    transfer->promise.addResult(outcome);
    transfer->promise.finish();
}

QCoro::Task<QImage> NetworkImageCache::load(QString url) {
    if (!isFetchableUrl(url)) {
        throw AppException(QStringLiteral("not an http or https URL: ") + url);
    }
    if (const QImage* hit = m_memory.object(url)) {
        QImage image = *hit;
        co_return image;
    }
    // Each waiting load wakes from its own event once the result is there; after the wait
    // nothing of the cache is touched (it may be gone).
    QueuedFuture<Outcome> result(transferFor(url));
    const Outcome outcome = co_await result;
    if (outcome.image.isNull()) {
        throw AppException(outcome.error);
    }
    QImage image = outcome.image;
    co_return image;
}
