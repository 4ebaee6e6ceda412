/*
 * Turns a download record into the text and colours the history card shows: a clock-style
 * duration, the file's extension, the list of tags, the colour for each status, and which site a
 * link came from along with that site's colour. Each function is pure and reads only its arguments
 * and the fixed palette. siteFor matches the link and the extractor name against an ordered rule
 * table, and siteColor maps the result to a palette entry.
 */
#include "features/history/presentation/widgets/history_item_format.h"

#include <array>

#include "infrastructure/shared/format/file_size_text.h"
#include "infrastructure/shared/media/media_kind.h"
#include "infrastructure/shared/theme/app_palette.h"

namespace HistoryItemFormat {

// The remainders have the divisor added back before the modulo, so they stay between 0 and 59. For
// example, 3725 gives "01:02:05" and 125 gives "02:05". The hour field is dropped when it is zero,
// and width 2 is only a minimum, so 100 hours prints three digits.
QString formatDuration(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = ((seconds % 3600) + 3600) % 3600 / 60;
    const qint64 rest = ((seconds % 60) + 60) % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours <= 0) {
        return two(minutes) + u':' + two(rest);
    }
    return two(hours) + u':' + two(minutes) + u':' + two(rest);
}

QString extensionText(const QString& savePath) {
    if (savePath.isEmpty()) {
        return {};
    }
    // Takes the text after the last dot, so "clip.final.mp4" gives "MP4". A path without any dot
    // returns the whole path in upper case.
    return savePath.split(u'.').last().toUpper();
}

// Tags come in a fixed order: extension, format, size, then duration. A format is skipped when it
// is empty, when it equals the upper-cased extension exactly (case matters, so "mp4" next to "MP4"
// still shows), or when it is "best quality" in any case.
QList<Tag> tagsFor(const DownloadHistoryModel& record) {
    QList<Tag> tags;
    const QString extension = extensionText(record.savePath);
    if (!extension.isEmpty()) {
        tags.append({extension, QColor::fromRgba(AppPalette::indigo)});
    }
    if (!record.format.isEmpty() && record.format != extension &&
        record.format.compare(QStringLiteral("best quality"), Qt::CaseInsensitive) != 0) {
        tags.append({record.format, QColor::fromRgba(AppPalette::violet)});
    }
    if (record.fileSize > 0) {
        tags.append({formatFileSize(record.fileSize), QColor::fromRgba(AppPalette::blueGrey)});
    }
    if (record.duration > 0) {
        tags.append({formatDuration(record.duration), QColor::fromRgba(AppPalette::teal)});
    }
    return tags;
}

QColor statusColor(DownloadStatus status) {
    switch (status) {
        case DownloadStatus::pending:
        case DownloadStatus::downloading:
            return QColor::fromRgba(AppPalette::indigo);
        case DownloadStatus::paused:
            return QColor::fromRgba(AppPalette::sunflower);
        case DownloadStatus::completed:
            return QColor::fromRgba(AppPalette::teal);
        case DownloadStatus::failed:
        case DownloadStatus::canceled:
            return QColor::fromRgba(AppPalette::coral);
    }
    // Reached only by a value outside the listed statuses.
    return QColor::fromRgba(AppPalette::indigo);
}

bool isVideoPath(const QString& path) {
    return MediaKind::isVideoPath(path);
}

bool isAudioPath(const QString& path) {
    return MediaKind::isAudioPath(path);
}

Site siteFor(const QString& url, const std::optional<QString>& extractor) {
    if (url.isEmpty()) {
        return Site::None;
    }
    const QString e = extractor.value_or(QString()).toLower();
    const QString u = url.toLower();
    struct Rule {
        Site site;
        const char* name;
        std::array<const char*, 2> domains;
        const char* prefix;
    };
    static const Rule rules[] = {
        {Site::TikTok, "tiktok", {"tiktok.com", nullptr}, "tiktok|"},
        {Site::SoundCloud, "soundcloud", {"soundcloud.com", nullptr}, "soundcloud|"},
        {Site::YouTube, "youtube", {"youtube.com", "youtu.be"}, nullptr},
        {Site::Instagram, "instagram", {"instagram.com", nullptr}, nullptr},
        {Site::Facebook, "facebook", {"facebook.com", "fb.watch"}, nullptr},
        {Site::X, "twitter", {"twitter.com", "x.com"}, nullptr},
        {Site::Pornhub, "pornhub", {"pornhub.com", nullptr}, "pornhub|"},
        {Site::Dailymotion, "dailymotion", {"dailymotion.com", nullptr}, nullptr},
        {Site::Threads, "threads", {"threads.net", nullptr}, nullptr},
        {Site::Reddit, "reddit", {"reddit.com", nullptr}, nullptr},
    };
    for (const Rule& rule : rules) {
        bool hit = e.contains(QLatin1String(rule.name));
        // The Site::X rule also hits on any extractor that contains 'x' but not "box". Because the
        // table is ordered, this check runs only after the earlier rules have missed.
        if (rule.site == Site::X && !hit) {
            hit = e.contains(u'x') && !e.contains(QLatin1String("box"));
        }
        for (const char* domain : rule.domains) {
            // An unused second domain slot is null and is skipped.
            if (domain && u.contains(QLatin1String(domain))) {
                hit = true;
            }
        }
        if (rule.prefix && u.startsWith(QLatin1String(rule.prefix))) {
            hit = true;
        }
        if (hit) {
            return rule.site;
        }
    }
    return Site::Link;
}

// None and Link, like any value not listed, fall through to the neutral grey.
QColor siteColor(Site site) {
    switch (site) {
        case Site::TikTok:
        case Site::X:
        case Site::Threads:
            return QColor::fromRgba(AppPalette::black);
        case Site::SoundCloud:
            return QColor::fromRgba(AppPalette::brandSoundCloud);
        case Site::YouTube:
            return QColor::fromRgba(AppPalette::brandYouTube);
        case Site::Instagram:
            return QColor::fromRgba(AppPalette::brandInstagram);
        case Site::Facebook:
            return QColor::fromRgba(AppPalette::brandFacebook);
        case Site::Pornhub:
            return QColor::fromRgba(AppPalette::orange);
        case Site::Dailymotion:
            return QColor::fromRgba(AppPalette::brandDailymotion);
        case Site::Reddit:
            return QColor::fromRgba(AppPalette::brandReddit);
        case Site::None:
        case Site::Link:
            break;
    }
    return QColor::fromRgba(AppPalette::grey500);
}

}  // namespace HistoryItemFormat
