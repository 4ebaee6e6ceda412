#pragma once

#include <QString>
#include <optional>

#include "infrastructure/database/download_history_model.h"

// A finished download of the file at `path` (in `folderId`, when given), as History holds it:
// made at the time its `id` names, from a link of the tests' own.
DownloadHistoryModel completedDownload(const QString& id, const QString& title, const QString& path,
                                       std::optional<QString> folderId = std::nullopt);
