#pragma once

// The short physical clicks the editors give while the user sweeps a trim boundary. A desktop
// has no actuator, so the app's own implementation does nothing; views take this interface
// so tests can count the clicks.
class HapticFeedback {
public:
    virtual ~HapticFeedback() = default;
    virtual void selectionClick() = 0;
    virtual void lightImpact() = 0;

    // The one process-wide instance (silent on this machine).
    static HapticFeedback& silent();
};

class SilentHapticFeedback final : public HapticFeedback {
public:
    void selectionClick() override {}
    void lightImpact() override {}
};
