#pragma once

#include <QString>
#include <optional>

// The texts of the format sheet's numbers: size estimates, durations and counts.
namespace FormatEstimates {
// "~85.8 MB", "~172 MB", "~1.0 GB"; "-" without a positive duration (or with an absurd one).
QString estimateFileSize(std::optional<double> duration, const QString& label);
// "2:05", "75:00"; "0:00" when absent, negative or absurd (unknown).
QString formatDuration(std::optional<double> duration);
// "999", "1.0K", "1.2M"; "0" when absent, negative or absurd (unknown).
QString formatCount(std::optional<qint64> count);
}  // namespace FormatEstimates
