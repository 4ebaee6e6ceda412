#pragma once

#include <QString>
#include <QStringView>

// The state of one download, stored as its name.
enum class DownloadStatus { pending, downloading, paused, completed, failed, canceled };

// "pending", "downloading", "paused", "completed", "failed", "canceled".
QString downloadStatusName(DownloadStatus status);
// The status with exactly that name; any other text (another word, another case) is pending.
DownloadStatus downloadStatusFromName(QStringView name);
