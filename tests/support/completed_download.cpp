/*
 * Builds a History record of a download already finished, with full progress and completed status.
 * The size is read from the file on disk, and both times come from the id read as milliseconds
 * since the epoch.
 */
#include "support/completed_download.h"

#include <QDateTime>
#include <QFileInfo>

DownloadHistoryModel completedDownload(const QString& id, const QString& title, const QString& path,
                                       std::optional<QString> folderId) {
    DownloadHistoryModel model;
    model.id = id;
    model.title = title;
    model.url = QStringLiteral("https://media.klipvane.test/") + id;
    model.savePath = path;
    model.format = QStringLiteral("Original");
    // QFileInfo::size gives 0 when nothing exists at `path`, so the record then claims an empty
    // file.
    model.fileSize = QFileInfo(path).size();
    model.duration = 2;
    model.progress = 100;
    model.status = DownloadStatus::completed;
    // An id that is not all digits makes toLongLong return 0, which dates the record at the epoch.
    model.createdAt = QDateTime::fromMSecsSinceEpoch(id.toLongLong());
    model.updatedAt = model.createdAt;
    model.folderId = std::move(folderId);
    return model;
}
