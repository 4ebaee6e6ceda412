#pragma once

class QAbstractScrollArea;

namespace ScrollHelpers {
// Set on a scroll area whose content a plain mouse wheel moves sideways.
inline constexpr char kSidewaysByWheel[] = "klipvaneSidewaysByWheel";

// A one-line strip without a scroll bar: the wheel (up/down as well as left/right) moves it
// sideways, so what lies past its edge can be reached with a mouse.
void scrollSidewaysByWheel(QAbstractScrollArea* area);
}  // namespace ScrollHelpers
