#include "platform/image/network_image_cache.h"

#include <qcorofuture.h>
#include <qcorosignal.h>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent>
#include <tuple>

#include "platform/core/app_exception.h"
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
    for (const auto& reply : std::as_const(m_inFlight)) {
        if (reply) {
            reply->abort();
        }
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

void NetworkImageCache::startTransfer(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(m_limits.transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    reply->setReadBufferSize(m_limits.maxBytes + 1);
    m_inFlight.insert(url, reply);
    const qint64 maxBytes = m_limits.maxBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            reply->setProperty("klipvaneTooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        m_inFlight.remove(url);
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
            Q_EMIT transferFinished(url, QImage(), error);
            return;
        }
        const int maxDimension = m_limits.maxDimension;
        QFuture<Decoded> future =
            QtConcurrent::run([bytes, maxDimension] { return decode(bytes, maxDimension); });
        auto* watcher = new QFutureWatcher<Decoded>(this);
        connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher, url] {
            watcher->deleteLater();
            const Decoded decoded = watcher->result();
            if (!decoded.image.isNull()) {
                m_memory.insert(url, new QImage(decoded.image),
                                int(qMax<qint64>(1, decoded.image.sizeInBytes() / 1024)));
            }
            Q_EMIT transferFinished(
                url, decoded.image,
                decoded.image.isNull() ? QStringLiteral("cannot decode image: ") + decoded.error : QString());
        });
        watcher->setFuture(future);
    });
}

QCoro::Task<QImage> NetworkImageCache::load(QString url) {
    if (!isFetchableUrl(url)) {
        throw AppException(QStringLiteral("not an http or https URL: ") + url);
    }
    if (const QImage* hit = m_memory.object(url)) {
        co_return *hit;
    }
    QPointer<NetworkImageCache> self(this);
    if (!m_inFlight.contains(url)) {
        startTransfer(url);
    }
    while (true) {
        const auto [doneUrl, image, error] = co_await qCoro(this, &NetworkImageCache::transferFinished);
        if (!self) {
            throw AppException(QStringLiteral("image cache went away"));
        }
        if (doneUrl != url) {
            continue;
        }
        if (image.isNull()) {
            throw AppException(error);
        }
        co_return image;
    }
}
