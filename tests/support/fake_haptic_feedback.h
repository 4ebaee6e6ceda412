#pragma once

#include "platform/haptics/haptic_feedback.h"

// Counts the clicks a view gives.
class FakeHapticFeedback final : public HapticFeedback {
public:
    void selectionClick() override { ++selectionClicks; }
    void lightImpact() override { ++lightImpacts; }

    int selectionClicks = 0;
    int lightImpacts = 0;
};
