/*
 * Renders the three entities as debug text and decides whether an item has anything to download.
 * toString nests: DownloaderEntity prints its data, which prints each carousel entry. Absent
 * optionals show as null.
 */
#include "features/home/domain/entities/downloader_entity.h"

#include <QStringList>
#include <algorithm>

namespace {
// An absent value prints as null and a present one prints as is, so an actual string "null" looks
// the same as absent.
QString text(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

// Serves both the qint64 and the double fields; a duration of 12.5 prints as 12.5.
template <class Number>
QString number(const std::optional<Number>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}
}  // namespace

QString CarouselEntity::toString() const {
    return QStringLiteral("CarouselEntity(") +
           QStringList{id,
                       text(title),
                       text(description),
                       text(thumbnail),
                       number(duration),
                       number(width),
                       number(height),
                       bestUrl}
               .join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

QString DataDownloaderEntity::toString() const {
    // An absent carousel prints null while an empty one prints [], keeping the two cases apart.
    QString items = QStringLiteral("null");
    if (carousel) {
        QStringList parts;
        for (const CarouselEntity& item : *carousel) {
            parts.append(item.toString());
        }
        items = QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // The printed order differs from the declaration order: title comes before bestUrl here.
    return QStringLiteral("DataDownloaderEntity(") +
           QStringList{text(id),
                       text(title),
                       text(bestUrl),
                       text(proxyUrl),
                       text(description),
                       text(thumbnail),
                       number(duration),
                       text(uploaderId),
                       text(uploader),
                       text(channel),
                       text(channelId),
                       number(viewCount),
                       number(likeCount),
                       text(uploadDate),
                       text(webpageUrl),
                       text(extractor),
                       items}
               .join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

bool DataDownloaderEntity::hasMedia() const {
    // Whitespace-only URLs do not count, so a bestUrl of "  " falls through to the carousel check.
    if (bestUrl && !bestUrl->trimmed().isEmpty()) {
        return true;
    }
    // An absent carousel is treated as empty, so an item with no usable best URL and no carousel
    // has no media.
    const QList<CarouselEntity> entries = carousel.value_or(QList<CarouselEntity>{});
    return std::any_of(entries.begin(), entries.end(),
                       [](const CarouselEntity& entry) { return !entry.bestUrl.trimmed().isEmpty(); });
}

QString DownloaderEntity::toString() const {
    return QStringLiteral("DownloaderEntity(") + message + QStringLiteral(", ") + QString::number(status) +
           QStringLiteral(", ") + data.toString() + QLatin1Char(')');
}
