/*
 * Supplies the process-wide thumbnail loader, an HttpThumbnailLoader unless another is installed.
 * load rejects unfetchable URLs, then looks for the exact URL in a short in-memory list. Only then
 * does it fetch with fixed timeouts and decode the body. Only images that decode are remembered,
 * so a failed URL is fetched again on its next load.
 */
#include "infrastructure/service/thumbnail_loader.h"

#include <chrono>

#include "infrastructure/network/fetchable_url.h"
#include "platform/network/http_client.h"

namespace {
// At most 48 images are remembered; the oldest is dropped first.
constexpr int kKept = 48;
// 8 MiB (8,388,608 bytes); a larger body is treated as a failure and never decoded.
constexpr qsizetype kMaxBytes = 8 * 1024 * 1024;

std::shared_ptr<ThumbnailLoader>& installed() {
    static std::shared_ptr<ThumbnailLoader> loader;
    return loader;
}
}  // namespace

ThumbnailLoader& ThumbnailLoader::instance() {
    auto& loader = installed();
    if (!loader) {
        loader = std::make_shared<HttpThumbnailLoader>();
    }
    return *loader;
}

void ThumbnailLoader::setInstance(std::shared_ptr<ThumbnailLoader> loader) {
    installed() = std::move(loader);
}

// A null transport gives the loader an HttpClient of its own.
HttpThumbnailLoader::HttpThumbnailLoader(std::shared_ptr<HttpTransport> transport)
    : m_transport(transport ? std::move(transport) : std::make_shared<HttpClient>()) {}

QCoro::Task<QImage> HttpThumbnailLoader::load(QString url) {
    if (!isFetchableUrl(url)) {
        co_return QImage();
    }
    // A linear scan of at most kKept entries. A hit is not moved to the back, so eviction follows
    // insertion order, not use.
    for (const auto& [key, image] : m_recent) {
        if (key == url) {
            co_return image;
        }
    }
    HttpRequest request;
    request.path = url;
    HttpTimeouts timeouts;
    timeouts.connect = std::chrono::milliseconds(15'000);
    timeouts.receive = std::chrono::milliseconds(15'000);
    timeouts.transfer = std::chrono::milliseconds(20'000);
    request.timeouts = timeouts;
    const HttpResult result = co_await m_transport->send(std::move(request));
    // A transport failure and an oversized body both answer a null image.
    if (!result || result->body.size() > kMaxBytes) {
        co_return QImage();
    }
    // fromData guesses the format from the bytes; a null result means they were not an image.
    QImage image = QImage::fromData(result->body);
    if (image.isNull()) {
        co_return QImage();
    }
    m_recent.append({url, image});
    if (m_recent.size() > kKept) {
        m_recent.removeFirst();
    }
    co_return image;
}
