#pragma once

#include <QDateTime>
#include <QString>
#include <QTest>

#include "infrastructure/database/download_folder_model.h"
#include "infrastructure/database/download_history_model.h"

// A local date-time on 2024-05-01 at 12:00 plus `offsetMs`.
QDateTime sampleTime(qint64 offsetMs = 0);

// A downloading record created at sampleTime(offsetMs), every optional field set.
DownloadHistoryModel sampleRecord(const QString& id, qint64 offsetMs = 0);

// Readable failure messages for QCOMPARE.
namespace QTest {
template <>
inline char* toString(const DownloadHistoryModel& record) {
    return qstrdup(record.toString().toUtf8().constData());
}
template <>
inline char* toString(const DownloadFolderModel& folder) {
    return qstrdup(folder.toString().toUtf8().constData());
}
}  // namespace QTest
