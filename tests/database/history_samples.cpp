/*
 * Builds fixed test data for the database tests: a local sample time shifted by a millisecond
 * offset, and a download record whose text fields all derive from its id.
 */
#include "history_samples.h"

QDateTime sampleTime(qint64 offsetMs) {
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime).addMSecs(offsetMs);
}

// Every optional field is set. For example, id "7" gives title "Title 7" and save path
// "/downloads/7.mp4"; the created and updated times are both sampleTime(offsetMs).
DownloadHistoryModel sampleRecord(const QString& id, qint64 offsetMs) {
    DownloadHistoryModel record;
    record.id = id;
    record.title = QStringLiteral("Title ") + id;
    record.thumbnail = QStringLiteral("https://img.example/") + id + QStringLiteral(".jpg");
    record.description = QStringLiteral("about ") + id;
    record.url = QStringLiteral("tiktok|https://media.example/") + id + QStringLiteral(".mp4");
    record.savePath = QStringLiteral("/downloads/") + id + QStringLiteral(".mp4");
    record.format = QStringLiteral("Best Quality");
    record.fileSize = 0;
    record.duration = 42;
    record.progress = 10;
    record.status = DownloadStatus::downloading;
    record.createdAt = sampleTime(offsetMs);
    record.updatedAt = sampleTime(offsetMs);
    record.extractor = QStringLiteral("TikTok");
    record.folderId = QStringLiteral("folder-a");
    return record;
}
