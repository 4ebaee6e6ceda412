#include "infrastructure/database/download_history_model.h"

#include "infrastructure/database/date_time_text.h"
#include "infrastructure/database/history_columns.h"

namespace {
QVariant optionalValue(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

QString describe(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}
}  // namespace

using namespace HistoryColumns;

DownloadHistoryModel DownloadHistoryModel::copyWith(const QDateTime& newUpdatedAt,
                                                    const Changes& changes) const {
    DownloadHistoryModel copy = *this;
    copy.updatedAt = newUpdatedAt;
    if (changes.url) {
        copy.url = *changes.url;
    }
    if (changes.savePath) {
        copy.savePath = *changes.savePath;
    }
    if (changes.format) {
        copy.format = *changes.format;
    }
    if (changes.fileSize) {
        copy.fileSize = *changes.fileSize;
    }
    if (changes.progress) {
        copy.progress = *changes.progress;
    }
    if (changes.status) {
        copy.status = *changes.status;
    }
    if (changes.folderId) {
        copy.folderId = *changes.folderId;
    }
    return copy;
}

SqlRow DownloadHistoryModel::toMap() const {
    SqlRow row;
    row.reserve(15);
    row.append(kId, id);
    row.append(kTitle, optionalValue(title));
    row.append(kThumbnail, optionalValue(thumbnail));
    row.append(kDescription, optionalValue(description));
    row.append(kUrl, url);
    row.append(kSavePath, savePath);
    row.append(kFormat, format);
    row.append(kFileSize, fileSize);
    row.append(kDuration, duration);
    row.append(kProgress, progress);
    row.append(kStatus, downloadStatusName(status));
    row.append(kCreatedAt, DateTimeText::format(createdAt));
    row.append(kUpdatedAt, DateTimeText::format(updatedAt));
    row.append(kExtractor, optionalValue(extractor));
    row.append(kFolderId, optionalValue(folderId));
    return row;
}

DownloadHistoryModel DownloadHistoryModel::fromMap(const SqlRow& row) {
    DownloadHistoryModel model;
    model.id = row.requiredText(kId);
    model.title = row.optionalText(kTitle);
    model.thumbnail = row.optionalText(kThumbnail);
    model.description = row.optionalText(kDescription);
    model.url = row.requiredText(kUrl);
    model.savePath = row.requiredText(kSavePath);
    model.format = row.requiredText(kFormat);
    model.fileSize = row.integerOr(kFileSize, 0);
    model.duration = row.integerOr(kDuration, 0);
    model.progress = row.integerOr(kProgress, 0);
    const QVariant status = row.value(kStatus);
    model.status = status.typeId() == QMetaType::QString ? downloadStatusFromName(status.toString())
                                                         : DownloadStatus::pending;
    model.createdAt = DateTimeText::parse(row.requiredText(kCreatedAt));
    model.updatedAt = DateTimeText::parse(row.requiredText(kUpdatedAt));
    model.extractor = row.optionalText(kExtractor);
    model.folderId = row.optionalText(kFolderId);
    return model;
}

QString DownloadHistoryModel::toString() const {
    return QStringLiteral("DownloadHistoryModel(id: ") + id + QStringLiteral(", title: ") + describe(title) +
           QStringLiteral(", thumbnail: ") + describe(thumbnail) + QStringLiteral(", description: ") +
           describe(description) + QStringLiteral(", url: ") + url + QStringLiteral(", savePath: ") +
           savePath + QStringLiteral(", format: ") + format + QStringLiteral(", fileSize: ") +
           QString::number(fileSize) + QStringLiteral(", duration: ") + QString::number(duration) +
           QStringLiteral(", progress: ") + QString::number(progress) + QStringLiteral(", status: ") +
           downloadStatusName(status) + QStringLiteral(", createdAt: ") + DateTimeText::describe(createdAt) +
           QStringLiteral(", updatedAt: ") + DateTimeText::describe(updatedAt) +
           QStringLiteral(", extractor: ") + describe(extractor) + QStringLiteral(", folderId: ") +
           describe(folderId) + QStringLiteral(")");
}
