#pragma once

#include <QString>
#include <array>

class AppLocalizations;

// Where the watermark box sits over the video: nine anchors and a dragged custom place.
enum class WatermarkPosition {
    topLeft,
    topCenter,
    topRight,
    centerLeft,
    center,
    centerRight,
    bottomLeft,
    bottomCenter,
    bottomRight,
    custom,
};

inline constexpr std::array<WatermarkPosition, 10> kAllWatermarkPositions = {
    WatermarkPosition::topLeft,    WatermarkPosition::topCenter,    WatermarkPosition::topRight,
    WatermarkPosition::centerLeft, WatermarkPosition::center,       WatermarkPosition::centerRight,
    WatermarkPosition::bottomLeft, WatermarkPosition::bottomCenter, WatermarkPosition::bottomRight,
    WatermarkPosition::custom,
};

// The value's name ("topLeft").
QString watermarkPositionName(WatermarkPosition position);
// "WatermarkPosition." and the value's name, as it appears in log lines.
QString watermarkPositionToString(WatermarkPosition position);
// The catalogue's label of a position.
QString watermarkPositionLabel(WatermarkPosition position, const AppLocalizations& l10n);
