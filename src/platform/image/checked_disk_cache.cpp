#include "platform/image/checked_disk_cache.h"

#include <QIODevice>
#include <QScopedValueRollback>
#include <optional>

namespace {
QUrl keyOf(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment);
}

// Headers that describe how the bytes travelled rather than the bytes the entry holds.
bool describesTheTransfer(const QByteArray& name) {
    return name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
           name.compare("Content-Encoding", Qt::CaseInsensitive) == 0 ||
           name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
}
}  // namespace

// Takes what the network access writes of an answer and keeps nothing of it.
class CheckedDiskCache::Sink : public QIODevice {
public:
    explicit Sink(QObject* parent) : QIODevice(parent) { open(QIODevice::WriteOnly); }
    // Closing tells the network access that the device is gone (also when the cache goes).
    ~Sink() override { close(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override { return length; }
};

QIODevice* CheckedDiskCache::prepare(const QNetworkCacheMetaData& metaData) {
    if (m_direct) {
        return QNetworkDiskCache::prepare(metaData);
    }
    if (!metaData.isValid() || !metaData.url().isValid() || !metaData.saveToDisk()) {
        return nullptr;
    }
    auto* sink = new Sink(this);
    m_answers.insert(sink, metaData);
    return sink;
}

void CheckedDiskCache::insert(QIODevice* device) {
    // An answer's end as the network access sees it: it is written once its body was looked at.
    if (m_direct || !m_answers.contains(device)) {
        QNetworkDiskCache::insert(device);
    }
}

bool CheckedDiskCache::remove(const QUrl& url) {
    if (m_direct) {
        return QNetworkDiskCache::remove(url);
    }
    return release(url) || QNetworkDiskCache::remove(url);
}

void CheckedDiskCache::updateMetaData(const QNetworkCacheMetaData& metaData) {
    // The folder rewrites the entry through prepare and insert: those go to the folder itself.
    const QScopedValueRollback direct(m_direct, true);
    QNetworkDiskCache::updateMetaData(metaData);
}

void CheckedDiskCache::keep(const QUrl& url, const QByteArray& body) {
    std::optional<QNetworkCacheMetaData> made;
    const QUrl key = keyOf(url);
    for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it) {
        if (keyOf(it.value().url()) == key) {
            made = it.value();
        }
    }
    release(url);
    if (!made) {
        return;
    }
    QNetworkCacheMetaData::RawHeaderList headers;
    for (const QNetworkCacheMetaData::RawHeader& header : made->rawHeaders()) {
        if (!describesTheTransfer(header.first)) {
            headers.append(header);
        }
    }
    headers.append({QByteArray("Content-Length"), QByteArray::number(body.size())});
    made->setRawHeaders(headers);
    QIODevice* device = QNetworkDiskCache::prepare(*made);
    if (!device) {
        return;  // one the folder does not take (too large for it)
    }
    if (device->write(body) != body.size()) {
        QNetworkDiskCache::remove(made->url());  // cancels the entry half written
        return;
    }
    QNetworkDiskCache::insert(device);
}

bool CheckedDiskCache::release(const QUrl& url) {
    bool released = false;
    const QUrl key = keyOf(url);
    for (auto it = m_answers.begin(); it != m_answers.end();) {
        if (keyOf(it.value().url()) != key) {
            ++it;
            continue;
        }
        QIODevice* sink = it.key();
        it = m_answers.erase(it);
        sink->close();
        sink->deleteLater();
        released = true;
    }
    return released;
}

void CheckedDiskCache::forget(const QUrl& url) {
    release(url);
    QNetworkDiskCache::remove(url);
}
