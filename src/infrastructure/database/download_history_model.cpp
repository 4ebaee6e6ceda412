/*
 * Converts one download record to and from its download_history row. toMap appends fifteen
 * columns: absent optional text becomes a null value, dates become date-time text and the status
 * becomes its name. fromMap and fromRow share one template reader that works over either a whole
 * SqlRow or the current row of a query, so both apply the same checks and defaults. copyWith
 * builds an updated copy that is always stamped with the given updatedAt.
 */
#include "infrastructure/database/download_history_model.h"

#include "infrastructure/database/date_time_text.h"
#include "infrastructure/database/history_columns.h"
#include "infrastructure/database/sqlite_connection.h"

namespace {
// An absent field becomes a null QVariant, which stays distinct from an empty string.
QVariant optionalValue(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

// For toString only: an absent field prints as null, while an empty one prints as nothing.
QString describe(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}
}  // namespace

using namespace HistoryColumns;

DownloadHistoryModel DownloadHistoryModel::copyWith(const QDateTime& newUpdatedAt,
                                                    const Changes& changes) const {
    DownloadHistoryModel copy = *this;
    // Set unconditionally, so every copy is stamped even when no changes are passed.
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
    // The outer optional decides whether folderId is touched at all; an engaged outer holding
    // nullopt clears the folder.
    if (changes.folderId) {
        copy.folderId = *changes.folderId;
    }
    return copy;
}

SqlRow DownloadHistoryModel::toMap() const {
    SqlRow row;
    // One slot for each of the fifteen appends below.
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
    // Stored by name; reading maps it back through downloadStatusFromName, so the two must agree
    // on every name.
    row.append(kStatus, downloadStatusName(status));
    row.append(kCreatedAt, DateTimeText::format(createdAt));
    row.append(kUpdatedAt, DateTimeText::format(updatedAt));
    row.append(kExtractor, optionalValue(extractor));
    row.append(kFolderId, optionalValue(folderId));
    return row;
}

namespace {
// A template so that SqlRow and SqliteRowView share one reader; any row type must offer cell()
// with these accessors.
template <class Row>
DownloadHistoryModel readRecord(const Row& row, QString* createdAtText) {
    DownloadHistoryModel model;
    // Fields are read in column order, and the first required field that is missing or malformed
    // throws, abandoning the whole record.
    model.id = row.cell(kId).requiredText(kId);
    model.title = row.cell(kTitle).optionalText(kTitle);
    model.thumbnail = row.cell(kThumbnail).optionalText(kThumbnail);
    model.description = row.cell(kDescription).optionalText(kDescription);
    model.url = row.cell(kUrl).requiredText(kUrl);
    model.savePath = row.cell(kSavePath).requiredText(kSavePath);
    model.format = row.cell(kFormat).requiredText(kFormat);
    model.fileSize = row.cell(kFileSize).integerOr(kFileSize, 0);
    model.duration = row.cell(kDuration).integerOr(kDuration, 0);
    model.progress = row.cell(kProgress).integerOr(kProgress, 0);
    const std::optional<QString> status = row.cell(kStatus).textIfAny();
    // A NULL or missing status falls back to pending here; a present name is left to
    // downloadStatusFromName.
    model.status = status ? downloadStatusFromName(*status) : DownloadStatus::pending;
    // The raw text is kept so fromRow can hand it back exactly as stored, for instance with the
    // six microsecond digits that the parsed value drops.
    const QString createdAt = row.cell(kCreatedAt).requiredText(kCreatedAt);
    model.createdAt = DateTimeText::parse(createdAt);
    // Written only after the parse succeeds, so a malformed date leaves the caller's string
    // untouched.
    if (createdAtText) {
        *createdAtText = createdAt;
    }
    // Also required: a NULL updated_at throws even when created_at was fine.
    model.updatedAt = DateTimeText::parse(row.cell(kUpdatedAt).requiredText(kUpdatedAt));
    model.extractor = row.cell(kExtractor).optionalText(kExtractor);
    model.folderId = row.cell(kFolderId).optionalText(kFolderId);
    return model;
}
}  // namespace

DownloadHistoryModel DownloadHistoryModel::fromMap(const SqlRow& row) {
    // Passes no text pointer, since a whole-row read has no use for the stored created_at text.
    return readRecord(row, nullptr);
}

DownloadHistoryModel DownloadHistoryModel::fromRow(const SqliteRowView& row, QString* createdAtText) {
    return readRecord(row, createdAtText);
}

// Dates go through DateTimeText::describe rather than format, so an invalid date prints as null
// instead of throwing.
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
