#pragma once

#include <QWidget>
#include <functional>

#include "infrastructure/shared/views/trim_range.h"

class AppText;
class HapticFeedback;
class HoldableButton;

// The editors' fine-tune row under a trim track: "- Start +" | "- End +", two equal halves
// split by a thin 28-high line; where the halves do not fit side by side with their labels
// whole (a narrow window), the end half goes below the start half. Every firing of a button
// (the press, then each repeat while held) reports one step of -100 or +100 ms for its edge;
// the owner clamps and applies it.
class TrimFineTuneRow : public QWidget {
    Q_OBJECT
public:
    using StepCallback = std::function<void(TrimThumb edge, qint64 deltaMs)>;

    TrimFineTuneRow(const QString& startLabel, const QString& endLabel, StepCallback onStep,
                    HapticFeedback* haptics = nullptr, QWidget* parent = nullptr);

    void setLabels(const QString& startLabel, const QString& endLabel);
    // Whether the halves are stacked at the current width.
    bool isStacked() const { return stacksAt(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    HoldableButton* startMinus() const { return m_startMinus; }
    HoldableButton* startPlus() const { return m_startPlus; }
    HoldableButton* endMinus() const { return m_endMinus; }
    HoldableButton* endPlus() const { return m_endPlus; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    HoldableButton* makeButton(char16_t glyph, TrimThumb edge, qint64 deltaMs, HapticFeedback* haptics);

    // The width one half needs to show its label whole.
    int halfWidth() const;
    bool stacksAt(int width) const;
    void arrange();

    StepCallback m_onStep;
    QWidget* m_divider = nullptr;
    AppText* m_startLabel = nullptr;
    AppText* m_endLabel = nullptr;
    HoldableButton* m_startMinus = nullptr;
    HoldableButton* m_startPlus = nullptr;
    HoldableButton* m_endMinus = nullptr;
    HoldableButton* m_endPlus = nullptr;
};
