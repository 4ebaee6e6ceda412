#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The texts the video editor writes from its numbers.
class VideoEditorLabels {
public:
    // The compression card's level: "50%" above 0.001, else nothing (the caller shows "Off").
    static std::optional<QString> compressionPercent(double level);
    // The kept length on the trim card: whole minutes (unbounded), seconds, hundredths
    // (truncated), each at least two digits: 75.678 s -> "01:15.67".
    static QString formatTrimSelection(qint64 ms);
    // MM:SS with hours dropped: 1 h 2 min 3 s -> "02:03".
    static QString formatDuration(qint64 ms);
    // The smallest kept range.
    static constexpr qint64 kMinimumTrimSpanMs = 500;
};
