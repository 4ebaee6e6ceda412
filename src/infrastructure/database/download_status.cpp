/*
 * Maps each download status to its stored name and back by a linear scan of one six-entry table,
 * so both directions use the same spellings.
 */
#include "infrastructure/database/download_status.h"

#include <array>

namespace {
constexpr std::array<std::pair<DownloadStatus, const char16_t*>, 6> kNames{{
    {DownloadStatus::pending, u"pending"},
    {DownloadStatus::downloading, u"downloading"},
    {DownloadStatus::paused, u"paused"},
    {DownloadStatus::completed, u"completed"},
    {DownloadStatus::failed, u"failed"},
    {DownloadStatus::canceled, u"canceled"},
}};
}  // namespace

QString downloadStatusName(DownloadStatus status) {
    for (const auto& [value, name] : kNames) {
        if (value == status) {
            return QString::fromUtf16(name);
        }
    }
    // Reached only by an enum value outside the table, which is then stored as "pending".
    return QStringLiteral("pending");
}

DownloadStatus downloadStatusFromName(QStringView name) {
    for (const auto& [value, text] : kNames) {
        // The comparison is case-sensitive: "Paused" or " paused" does not match and reads as
        // pending.
        if (name == QStringView(text)) {
            return value;
        }
    }
    return DownloadStatus::pending;
}
