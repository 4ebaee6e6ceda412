#include "infrastructure/shared/views/trim_fine_tune_row.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/theme/app_palette.h"
#include "app/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/holdable_button.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"

namespace {
// The thin line between the two halves, in the theme's border colour.
class FineTuneDivider : public QWidget {
public:
    explicit FineTuneDivider(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(1, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppThemeContextX::surfaces(this).border);
    }
};

TextStyle labelStyle() {
    TextStyle style;
    style.size = 13;
    style.weight = 600;
    return style;
}
}  // namespace

TrimFineTuneRow::TrimFineTuneRow(const QString& startLabel, const QString& endLabel, StepCallback onStep,
                                 HapticFeedback* haptics, QWidget* parent)
    : QWidget(parent), m_onStep(std::move(onStep)) {
    m_startMinus = makeButton(MaterialIcons::remove, TrimThumb::start, -TrimRange::kFineStepMs, haptics);
    m_startPlus = makeButton(MaterialIcons::add, TrimThumb::start, TrimRange::kFineStepMs, haptics);
    m_endMinus = makeButton(MaterialIcons::remove, TrimThumb::end, -TrimRange::kFineStepMs, haptics);
    m_endPlus = makeButton(MaterialIcons::add, TrimThumb::end, TrimRange::kFineStepMs, haptics);
    m_startLabel = new AppText(startLabel, labelStyle(), this);
    m_endLabel = new AppText(endLabel, labelStyle(), this);
    for (AppText* label : {m_startLabel, m_endLabel}) {
        label->setLogicalAlignment(Qt::AlignCenter);
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto half = [row](HoldableButton* minus, AppText* label, HoldableButton* plus) {
        auto* box = new QHBoxLayout;
        box->setSpacing(6);
        box->addWidget(minus);
        box->addWidget(label, 1);
        box->addWidget(plus);
        row->addLayout(box, 1);
    };
    half(m_startMinus, m_startLabel, m_startPlus);
    row->addWidget(new FineTuneDivider(this), 0, Qt::AlignVCenter);
    half(m_endMinus, m_endLabel, m_endPlus);
    setTabOrder(m_startMinus, m_startPlus);
    setTabOrder(m_startPlus, m_endMinus);
    setTabOrder(m_endMinus, m_endPlus);
}

void TrimFineTuneRow::setLabels(const QString& startLabel, const QString& endLabel) {
    m_startLabel->setText(startLabel);
    m_endLabel->setText(endLabel);
}

HoldableButton* TrimFineTuneRow::makeButton(char16_t glyph, TrimThumb edge, qint64 deltaMs,
                                            HapticFeedback* haptics) {
    HoldableButton::Decoration decoration;
    decoration.color = QColor::fromRgba(AppPalette::fineTuneTile);
    decoration.borderColor = QColor::fromRgba(AppPalette::fineTuneBorder);
    decoration.radius = 8;
    auto* icon = new IconView(glyph, 14, QColor::fromRgba(AppPalette::trimNavy));
    return new HoldableButton(
        icon,
        [this, edge, deltaMs] {
            if (m_onStep) {
                m_onStep(edge, deltaMs);
            }
        },
        decoration, haptics, this);
}
