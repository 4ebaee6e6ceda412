#include "platform/image/network_image_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QRunnable>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <limits>
#include <utility>

#include "platform/core/app_exception.h"
#include "platform/core/queued_future.h"
#include "platform/image/checked_disk_cache.h"
#include "platform/image/picture_bytes.h"
#include "platform/network/fetchable_url.h"
#include "platform/paths/app_paths.h"

namespace {
const QString kTooLarge = QStringLiteral("image larger than allowed");
const QString kNoLongerWanted = QStringLiteral("image no longer wanted");
const QString kCacheGone = QStringLiteral("image cache went away");
constexpr qsizetype kAnswersFollowed = 1024;
const QString kCutShort = QStringLiteral("image cut short: the connection closed before its end");

QString keyOf(const QString& url, QSize shown) {
    if (shown.isEmpty()) {
        return url;
    }
    return url + u'\n' + QString::number(shown.width()) + u'x' + QString::number(shown.height());
}

// The network access opens its connections per scheme, host and port.
QString hostOf(const QString& url) {
    const QUrl parsed(url);
    return parsed.scheme() + QLatin1String("://") + parsed.host() + u':' +
           QString::number(parsed.port(parsed.scheme() == QLatin1String("https") ? 443 : 80));
}

// A body without a length ends wherever the connection closed, its end never announced:
// closed early, the bytes are a cut picture all the same.
bool endedByItsLength(const QNetworkReply* reply) {
    return reply->hasRawHeader("Content-Length") ||
           reply->rawHeader("Transfer-Encoding").toLower().contains("chunked") ||
           reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
}

NetworkImageCache* s_instance = nullptr;
}  // namespace

// One decode on the pool. `queued` is the runnable while it waits in the pool's queue, so the
// cache can take it back; the runnable clears it as it starts.
struct NetworkImageCache::DecodeJob {
    QMutex mutex;
    QRunnable* queued = nullptr;
    std::atomic_bool cancelled{false};
};

// One picture at one size and the loads waiting for it. Its promise is fulfilled exactly once,
// by the cache.
struct NetworkImageCache::Request {
    struct Waiter {
        const QObject* requester = nullptr;
        QMetaObject::Connection connection;
    };
    QString key;
    QString url;
    QSize shown;
    QPromise<Outcome> promise;
    int unowned = 0;  // loads without a requester: always wanted
    QList<Waiter> waiters;
    std::shared_ptr<DecodeJob> job;  // once the bytes are in

    bool wanted() const { return unowned > 0 || !waiters.isEmpty(); }
};

// One URL on the network, for the requests (by key) waiting for its bytes.
struct NetworkImageCache::Fetch {
    QString url;
    QString host;
    QStringList keys;
    bool started = false;  // it has a connection (or waits for one of the network access's own)
    QPointer<QNetworkReply> reply;
    QByteArray body;
    QString abortReason;  // why the cache ended the transfer
};

NetworkImageCache::NetworkImageCache(QObject* parent)
    : NetworkImageCache(QDir(AppPaths::cacheDir()).filePath(QStringLiteral("images")), Limits{}, parent) {}

NetworkImageCache::NetworkImageCache(const QString& diskCacheDir, Limits limits, QObject* parent)
    : QObject(parent), m_limits(limits) {
    // Decoding refuses pictures whose pixels would need more than this many MiB.
    QImageReader::setAllocationLimit(256);
    m_bodies.setMaxCost(m_limits.bytesCacheKiB);
    followScreens();
    m_decoders.setMaxThreadCount(qMax(1, m_limits.decodeThreads));
    m_decoders.setObjectName(QStringLiteral("image decoders"));
    m_network = new QNetworkAccessManager(this);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!diskCacheDir.isEmpty()) {
        m_disk = new CheckedDiskCache(m_network);
        m_disk->setCacheDirectory(diskCacheDir);
        m_disk->setMaximumCacheSize(m_limits.diskCacheBytes);
        m_network->setCache(m_disk);
    }
}

NetworkImageCache::~NetworkImageCache() {
    // The decodes not started are abandoned, not drained; a running one is short (it decodes
    // to the size shown).
    for (const std::shared_ptr<Request>& request : std::as_const(m_requests)) {
        if (request->job) {
            request->job->cancelled = true;
        }
    }
    m_decoders.clear();
    m_decoders.waitForDone();
    for (const std::shared_ptr<Fetch>& fetch : std::exchange(m_fetches, {})) {
        if (QNetworkReply* reply = fetch->reply) {
            // abort() reports the end at once: not to this half-destroyed cache.
            disconnect(reply, nullptr, this, nullptr);
            reply->abort();
        }
    }
    // The pending loads end with an error; they resume later, from their own wake-up events,
    // and never come back here.
    const QHash<QString, std::shared_ptr<Request>> pending = std::exchange(m_requests, {});
    for (const std::shared_ptr<Request>& request : pending) {
        for (const Request::Waiter& waiter : std::as_const(request->waiters)) {
            disconnect(waiter.connection);
        }
        request->promise.addResult(Outcome{QImage(), kCacheGone});
        request->promise.finish();
    }
}

NetworkImageCache& NetworkImageCache::instance() {
    if (!s_instance) {
        s_instance = new NetworkImageCache();
        // Runs from QCoreApplication's destructor, before it waits for Qt's global pool.
        qAddPostRoutine([] { delete std::exchange(s_instance, nullptr); });
    }
    return *s_instance;
}

QImage NetworkImageCache::cached(const QString& url, QSize shown) const {
    const QImage* image = m_memory.object(keyOf(url, shown));
    return image ? *image : QImage();
}

void NetworkImageCache::setDevicePixelRatio(qreal ratio) {
    m_devicePixelRatio = qMax<qreal>(1, ratio);
    const qreal scaled = m_limits.memoryCacheKiB * m_devicePixelRatio * m_devicePixelRatio;
    m_memory.setMaxCost(int(qMin<qreal>(scaled, std::numeric_limits<int>::max())));
}

void NetworkImageCache::followScreens() {
    const auto apply = [this] {
        qreal ratio = 1;
        if (qGuiApp) {
            for (const QScreen* screen : QGuiApplication::screens()) {
                ratio = qMax(ratio, screen->devicePixelRatio());
            }
        }
        setDevicePixelRatio(ratio);
    };
    apply();
    if (qGuiApp) {
        // A sharper screen plugged in later: its cards ask for pictures of more pixels.
        connect(qGuiApp, &QGuiApplication::screenAdded, this, apply);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, apply);
    }
}

QString NetworkImageCache::rememberedFailure(const QString& url) const {
    if (const auto unreadable = m_unreadable.constFind(url); unreadable != m_unreadable.cend()) {
        return *unreadable;
    }
    const auto failure = m_failures.constFind(url);
    if (failure == m_failures.cend() || failure->expires.hasExpired()) {
        return QString();
    }
    return failure->error;
}

void NetworkImageCache::clearMemory() {
    m_memory.clear();
    m_bodies.clear();
}

int NetworkImageCache::decodesQueued() const {
    int queued = 0;
    for (const std::shared_ptr<Request>& request : m_requests) {
        if (request->job) {
            QMutexLocker lock(&request->job->mutex);
            queued += request->job->queued ? 1 : 0;
        }
    }
    return queued;
}

void NetworkImageCache::rememberFailure(const QString& url, const QString& error) {
    if (m_limits.failureMemoryMs <= 0 || m_limits.failuresRemembered <= 0) {
        return;
    }
    if (m_failures.contains(url)) {
        m_failureOrder.removeOne(url);
    }
    m_failures.insert(url, Failure{error, QDeadlineTimer(m_limits.failureMemoryMs)});
    m_failureOrder.append(url);
    while (m_failureOrder.size() > m_limits.failuresRemembered) {
        m_failures.remove(m_failureOrder.takeFirst());
    }
}

void NetworkImageCache::rememberUnreadable(const QString& url, const QString& error) {
    if (m_limits.unreadableRemembered <= 0 || m_unreadable.contains(url)) {
        return;
    }
    m_unreadable.insert(url, error);
    m_unreadableOrder.append(url);
    while (m_unreadableOrder.size() > m_limits.unreadableRemembered) {
        m_unreadable.remove(m_unreadableOrder.takeFirst());
    }
}

std::shared_ptr<NetworkImageCache::Request> NetworkImageCache::requestFor(const QString& url, QSize shown) {
    const QString key = keyOf(url, shown);
    if (std::shared_ptr<Request> running = m_requests.value(key)) {
        return running;
    }
    auto request = std::make_shared<Request>();
    request->key = key;
    request->url = url;
    request->shown = shown;
    request->promise.start();
    m_requests.insert(key, request);
    if (const QByteArray* body = m_bodies.object(url)) {
        queueDecode(request, *body);
        return request;
    }
    std::shared_ptr<Fetch> fetch = m_fetches.value(url);
    if (fetch) {
        fetch->keys.append(key);
    } else {
        fetch = std::make_shared<Fetch>();
        fetch->url = url;
        fetch->host = hostOf(url);
        fetch->keys.append(key);
        m_fetches.insert(url, fetch);
        startOrQueue(fetch);
    }
    return request;
}

void NetworkImageCache::addRequester(const std::shared_ptr<Request>& request, QObject* requester) {
    if (!requester) {
        ++request->unowned;
        return;
    }
    const QString key = request->key;
    const QMetaObject::Connection connection = connect(
        requester, &QObject::destroyed, this, [this, key, requester] { requesterGone(key, requester); });
    request->waiters.append(Request::Waiter{requester, connection});
}

void NetworkImageCache::requesterGone(const QString& key, const QObject* requester) {
    const std::shared_ptr<Request> request = m_requests.value(key);
    if (!request) {
        return;
    }
    for (qsizetype i = 0; i < request->waiters.size(); ++i) {
        if (request->waiters.at(i).requester == requester) {
            request->waiters.removeAt(i);
            break;
        }
    }
    if (request->wanted()) {
        return;
    }
    // Nobody shows the picture any more: a decode not started is taken back; a transfer that
    // has no connection yet is not made. One running goes on and fills the caches.
    if (const std::shared_ptr<DecodeJob> job = request->job) {
        QMutexLocker lock(&job->mutex);
        job->cancelled = true;
        if (job->queued && m_decoders.tryTake(job->queued)) {
            delete std::exchange(job->queued, nullptr);
            ++m_decodesDropped;
        }
    } else if (const std::shared_ptr<Fetch> fetch = m_fetches.value(request->url)) {
        fetch->keys.removeAll(key);
        if (fetch->keys.isEmpty() && !fetch->started) {
            m_fetches.remove(fetch->url);
            m_fetchesWaiting[fetch->host].removeOne(fetch);
        }
    }
    finishRequest(key, Outcome{QImage(), kNoLongerWanted});
}

void NetworkImageCache::startOrQueue(const std::shared_ptr<Fetch>& fetch) {
    if (m_fetchesRunning.value(fetch->host) < qMax(1, m_limits.connectionsPerHost)) {
        startFetch(fetch);
    } else {
        m_fetchesWaiting[fetch->host].append(fetch);
    }
}

void NetworkImageCache::startNextFetch(const QString& host) {
    QList<std::shared_ptr<Fetch>>& waiting = m_fetchesWaiting[host];
    while (!waiting.isEmpty() && m_fetchesRunning.value(host) < qMax(1, m_limits.connectionsPerHost)) {
        startFetch(waiting.takeFirst());
    }
    if (waiting.isEmpty()) {
        m_fetchesWaiting.remove(host);
    }
}

void NetworkImageCache::startFetch(const std::shared_ptr<Fetch>& fetch) {
    fetch->started = true;
    ++m_fetchesRunning[fetch->host];
    QNetworkRequest request{QUrl(fetch->url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(m_limits.transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    fetch->reply = reply;
    const qint64 maxBytes = m_limits.maxBytes;
    // Refused as soon as the limit is passed: by the announced length, else by the bytes
    // counted as they arrive (a chunked body announces none).
    const auto refuse = [fetch, reply](const QString& reason) {
        fetch->abortReason = reason;
        fetch->body.clear();
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            refuse(kTooLarge);
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [fetch, reply, maxBytes, refuse] {
        if (!fetch->abortReason.isEmpty()) {
            return;
        }
        fetch->body += reply->readAll();
        if (fetch->body.size() > maxBytes) {
            refuse(kTooLarge);
        }
    });
    // The silence timeout does not end a server that trickles; this does.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    const int deadlineMs = m_limits.transferDeadlineMs;
    connect(deadline, &QTimer::timeout, reply, [deadlineMs, refuse] {
        refuse(QStringLiteral("image transfer took longer than its deadline of %1 ms").arg(deadlineMs));
    });
    deadline->start(deadlineMs);
    connect(reply, &QNetworkReply::finished, this, [this, fetch, reply] { onFetchFinished(fetch, reply); });
}

void NetworkImageCache::onFetchFinished(const std::shared_ptr<Fetch>& fetch, QNetworkReply* reply) {
    reply->deleteLater();
    if (m_fetches.value(fetch->url) != fetch) {
        if (m_disk) {
            m_disk->release(reply->url());
            m_disk->release(QUrl(fetch->url));
        }
        return;
    }
    m_fetches.remove(fetch->url);
    fetch->reply = nullptr;
    if (--m_fetchesRunning[fetch->host] <= 0) {
        m_fetchesRunning.remove(fetch->host);
    }
    QString error = fetch->abortReason;
    bool provenWhole = false;  // by its length, or by the picture's own end
    if (error.isEmpty() && reply->error() != QNetworkReply::NoError) {
        error = reply->errorString();
    }
    if (error.isEmpty()) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0 && (status < 200 || status >= 300)) {
            error = QStringLiteral("HTTP status %1").arg(status);
        } else {
            fetch->body += reply->readAll();
            if (fetch->body.size() > m_limits.maxBytes) {
                error = kTooLarge;
            } else {
                const bool ended = endedByItsLength(reply);
                const PictureBytes::Ending ending = PictureBytes::endingOf(fetch->body);
                if (!ended && ending == PictureBytes::Ending::Cut) {
                    error = kCutShort;
                }
                provenWhole = ended || ending == PictureBytes::Ending::Whole;
            }
        }
    }
    if (m_disk) {
        // Under the URL that answered last. A picture without a length whose end is not walked
        // here may be cut: it is shown, but kept only in memory, and an answer kept before
        // these checks existed is dropped from the folder too.
        if (error.isEmpty() && provenWhole) {
            m_disk->keep(reply->url(), fetch->body);
        } else if (error.isEmpty() || error == kCutShort) {
            m_disk->forget(reply->url());
        } else {
            m_disk->release(reply->url());
        }
        if (reply->url() != QUrl(fetch->url)) {
            m_disk->release(QUrl(fetch->url));  // a redirect's own answer
        }
    }
    const QByteArray body = std::exchange(fetch->body, {});
    if (!error.isEmpty()) {
        rememberFailure(fetch->url, error);
        for (const QString& key : std::as_const(fetch->keys)) {
            finishRequest(key, Outcome{QImage(), error});
        }
    } else {
        if (reply->url() != QUrl(fetch->url)) {
            if (m_answeredAt.size() >= kAnswersFollowed) {
                m_answeredAt.clear();  // decodes dropped before they ran left theirs
            }
            m_answeredAt.insert(fetch->url, reply->url());
        }
        // Kept for a card that shows the picture again after its decode was dropped, so the
        // server is asked once; the requests still wanted decode now.
        m_bodies.insert(fetch->url, new QByteArray(body), int(qMax<qint64>(1, body.size() / 1024)));
        for (const QString& key : std::as_const(fetch->keys)) {
            if (const std::shared_ptr<Request> request = m_requests.value(key)) {
                queueDecode(request, body);
            }
        }
    }
    startNextFetch(fetch->host);
}

void NetworkImageCache::queueDecode(const std::shared_ptr<Request>& request, const QByteArray& bytes) {
    auto job = std::make_shared<DecodeJob>();
    request->job = job;
    ThumbnailDecoder::Limits limits;
    limits.maxDimension = m_limits.maxDimension;
    limits.maxSourceSide = m_limits.maxSourceSide;
    limits.maxSourcePixels = m_limits.maxSourcePixels;
    limits.maxWholeDecodePixels = m_limits.maxWholeDecodePixels;
    const QString key = request->key;
    const QSize shown = request->shown;
    NetworkImageCache* cache = this;
    QRunnable* runnable = QRunnable::create([job, bytes, shown, limits, key, cache] {
        {
            QMutexLocker lock(&job->mutex);
            job->queued = nullptr;
        }
        if (job->cancelled) {
            return;
        }
        const ThumbnailDecoder::Result result = ThumbnailDecoder::decode(bytes, shown, limits);
        // Delivered to the cache's thread; dropped with the cache, which waits for this run.
        QMetaObject::invokeMethod(
            cache, [cache, key, result] { cache->onDecoded(key, result); }, Qt::QueuedConnection);
    });
    QMutexLocker lock(&job->mutex);
    job->queued = runnable;
    m_decoders.start(runnable);
}

void NetworkImageCache::onDecoded(const QString& key, const ThumbnailDecoder::Result& result) {
    const std::shared_ptr<Request> request = m_requests.value(key);
    const QString url = request ? request->url : key.section(u'\n', 0, 0);
    if (result.image.isNull()) {
        const QString error = QStringLiteral("cannot decode image: ") + result.error;
        // Fetched again once the failure is forgotten, not decoded from these bytes again:
        // bytes that are no picture, or a damaged one, are not kept on disk either, so the
        // next fetch asks the server. A picture in a format no reader decodes stays as it
        // is; it fails at once for the rest of the run.
        m_bodies.remove(url);
        const QUrl answeredAt = m_answeredAt.take(url);
        if (result.failure == ThumbnailDecoder::Failure::UnreadableFormat) {
            rememberUnreadable(url, error);
        } else {
            if (m_disk && result.failure == ThumbnailDecoder::Failure::Broken) {
                m_disk->forget(QUrl(url));
                if (!answeredAt.isEmpty()) {
                    m_disk->forget(answeredAt);
                }
            }
            rememberFailure(url, error);
        }
        finishRequest(key, Outcome{QImage(), error});
        return;
    }
    m_answeredAt.remove(url);
    m_memory.insert(key, new QImage(result.image), int(qMax<qint64>(1, result.image.sizeInBytes() / 1024)));
    finishRequest(key, Outcome{result.image, QString()});
}

void NetworkImageCache::finishRequest(const QString& key, const Outcome& outcome) {
    const std::shared_ptr<Request> request = m_requests.take(key);
    if (!request) {
        return;
    }
    for (const Request::Waiter& waiter : std::as_const(request->waiters)) {
        disconnect(waiter.connection);
    }
    request->promise.addResult(outcome);
    request->promise.finish();
}

QCoro::Task<QImage> NetworkImageCache::load(QString url, QSize shown, QObject* requester) {
    if (!isFetchableUrl(url)) {
        throw AppException(QStringLiteral("not an http or https URL: ") + url);
    }
    if (const QImage* hit = m_memory.object(keyOf(url, shown))) {
        QImage image = *hit;
        co_return image;
    }
    if (const QString failed = rememberedFailure(url); !failed.isEmpty()) {
        throw AppException(failed);
    }
    QFuture<Outcome> future;
    {
        const std::shared_ptr<Request> request = requestFor(url, shown);
        addRequester(request, requester);
        future = request->promise.future();
    }
    // Each waiting load wakes from its own event once the result is there; after the wait
    // nothing of the cache is touched (it may be gone).
    QueuedFuture<Outcome> result(std::move(future));
    const Outcome outcome = co_await result;
    if (outcome.image.isNull()) {
        throw AppException(outcome.error);
    }
    QImage image = outcome.image;
    co_return image;
}
