#pragma once

// What several bench programs share: the headless platform they run on, readings of
// /proc/<pid>/status, and the finished download records their histories are made of.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include "infrastructure/database/download_history_model.h"

// The offscreen platform and the GStreamer media backend, unless the caller chose others.
inline void useHeadlessBackends() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    }
}

// A field of a /proc status file ("VmRSS:", "VmHWM:") in MB; 0 when it cannot be read.
inline double statusMb(const QString& file, const char* field) {
    QFile status(file);
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

// The `i`th of a history's finished downloads, made `i` ms after `base` (its id names that
// time); the caller gives it a title, a link and a file.
inline DownloadHistoryModel completedRecord(int i, const QDateTime& base) {
    DownloadHistoryModel record;
    record.id = QString::number(base.toMSecsSinceEpoch() + i);
    record.fileSize = 10'000'000 + i;
    record.duration = 60 + i % 600;
    record.progress = 100;
    record.status = DownloadStatus::completed;
    record.createdAt = base.addMSecs(i);
    record.updatedAt = base.addMSecs(i);
    return record;
}
