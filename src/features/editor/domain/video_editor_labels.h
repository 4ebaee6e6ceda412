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
};
