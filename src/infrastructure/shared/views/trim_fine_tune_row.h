#pragma once

#include <QWidget>
#include <functional>

#include "infrastructure/shared/views/trim_range.h"

class AppText;
class HapticFeedback;
class HoldableButton;

// The editors' fine-tune row under a trim track: "- Start +" | "- End +", two equal halves
// split by a thin 28-high line. Every firing of a button (the press, then each repeat while
// held) reports one step of -100 or +100 ms for its edge; the owner clamps and applies it.
class TrimFineTuneRow : public QWidget {
    Q_OBJECT
public:
    using StepCallback = std::function<void(TrimThumb edge, qint64 deltaMs)>;

    TrimFineTuneRow(const QString& startLabel, const QString& endLabel, StepCallback onStep,
                    HapticFeedback* haptics = nullptr, QWidget* parent = nullptr);

    void setLabels(const QString& startLabel, const QString& endLabel);

    HoldableButton* startMinus() const { return m_startMinus; }
    HoldableButton* startPlus() const { return m_startPlus; }
    HoldableButton* endMinus() const { return m_endMinus; }
    HoldableButton* endPlus() const { return m_endPlus; }

private:
    HoldableButton* makeButton(char16_t glyph, TrimThumb edge, qint64 deltaMs, HapticFeedback* haptics);

    StepCallback m_onStep;
    AppText* m_startLabel;
    AppText* m_endLabel;
    HoldableButton* m_startMinus;
    HoldableButton* m_startPlus;
    HoldableButton* m_endMinus;
    HoldableButton* m_endPlus;
};
