#pragma once

#include <QString>
#include <optional>

// One step of a running download, as the engine publishes it.
struct DownloadProgress {
    QString downloadId;
    // Percent: 1 while connecting or switching to the backup stream, 2-50 during the transfer,
    // -1 while the transfer size is unknown, 50-99 while processing, 100 at the end, 0 on failure.
    int progress = 0;
    bool isCompleted = false;
    std::optional<QString> errorMessage;  // only on the failure event
    std::optional<QString> statusText;    // absent on the completion and failure events

    bool operator==(const DownloadProgress&) const = default;

    QString toString() const;
};
