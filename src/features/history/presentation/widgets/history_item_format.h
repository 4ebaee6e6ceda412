#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "infrastructure/database/download_history_model.h"

// The pure parts of a history card: texts, tags, colours and the site a record came from.
namespace HistoryItemFormat {

// Whole seconds as MM:SS, or HH:MM:SS from one hour on (hours unbounded).
QString formatDuration(qint64 seconds);

// The last "."-separated piece of the path, upper-cased ("" for an empty path).
QString extensionText(const QString& savePath);

struct Tag {
    QString text;
    QColor color;
    bool operator==(const Tag&) const = default;
};
// Extension, format, size and duration tags, in that order, as far as the record has them.
QList<Tag> tagsFor(const DownloadHistoryModel& record);

// The frame and progress colour of a status.
QColor statusColor(DownloadStatus status);

bool isVideoPath(const QString& path);
bool isAudioPath(const QString& path);

enum class Site {
    None,
    Link,
    TikTok,
    SoundCloud,
    YouTube,
    Instagram,
    Facebook,
    X,
    Pornhub,
    Dailymotion,
    Threads,
    Reddit
};
// The service a record came from, by its extractor name and stored link; None for an empty
// link, Link when nothing matches.
Site siteFor(const QString& url, const std::optional<QString>& extractor);
QColor siteColor(Site site);

}  // namespace HistoryItemFormat
