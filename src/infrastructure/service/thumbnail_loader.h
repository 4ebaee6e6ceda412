#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <memory>

class HttpTransport;

// Fetches the small preview images of resolved media. Only http(s) URLs are fetched; every
// failure (bad URL, HTTP error, not an image) answers a null image. Recent images are kept
// in memory. Process-wide; tests install another.
class ThumbnailLoader {
public:
    virtual ~ThumbnailLoader() = default;
    virtual QCoro::Task<QImage> load(QString url) = 0;

    static ThumbnailLoader& instance();
    static void setInstance(std::shared_ptr<ThumbnailLoader> loader);
};

class HttpThumbnailLoader : public ThumbnailLoader {
public:
    // Uses a plain client of its own (no interceptors) when none is given.
    explicit HttpThumbnailLoader(std::shared_ptr<HttpTransport> transport = nullptr);
    QCoro::Task<QImage> load(QString url) override;

private:
    std::shared_ptr<HttpTransport> m_transport;
    QList<std::pair<QString, QImage>> m_recent;
};
