#pragma once

#include <QString>

#include "features/home/domain/entities/data_downloader_entity.h"

// The backend's whole answer for one link. Its "status" is kept as sent, not judged.
struct DownloaderEntity {
    QString message;
    qint64 status = 0;
    DataDownloaderEntity data;

    bool operator==(const DownloaderEntity&) const = default;
    QString toString() const;
};
