/*
 * Lays out two fine-tune halves, each a minus button, a centred label and a plus button, that step
 * the trim's start or end by the fine step through the callback. There is no layout: arrange()
 * sets every geometry. The halves sit side by side with a divider when the width fits both;
 * otherwise the end half stacks under the start half. The size hints and heightForWidth() use the
 * same width test, and arrange() runs again on resizes, font and direction changes, and new
 * labels.
 */
#include "infrastructure/shared/views/trim_fine_tune_row.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "infrastructure/shared/views/holdable_button.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"

namespace {
// The thin line between the two halves, in the theme's border colour.
class FineTuneDivider : public QWidget {
public:
    // Fixed at 1 x 28. The colour is read at each paint, so the line follows the theme.
    explicit FineTuneDivider(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(1, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppThemeContextX::surfaces(this).border);
    }
};

constexpr int kButtonGap = 6;
constexpr int kHalfGap = 8;
constexpr int kDividerWidth = 1;
constexpr int kRowGap = 8;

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
    }

    m_divider = new FineTuneDivider(this);
    // Under the track, whose time runs left to right: the start half at the left, minus
    // before plus.
    DirectionRules::keepMediaScaleLeftToRight(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setTabOrder(m_startMinus, m_startPlus);
    setTabOrder(m_startPlus, m_endMinus);
    setTabOrder(m_endMinus, m_endPlus);
    arrange();
}

// A half must fit the wider of the two labels. For example, with a button side of 32 and a 60 px
// label: 64 + 12 + 60 + 2 = 138.
int TrimFineTuneRow::halfWidth() const {
    const int label = std::max(m_startLabel->fontMetrics().horizontalAdvance(m_startLabel->text()),
                               m_endLabel->fontMetrics().horizontalAdvance(m_endLabel->text()));
    return 2 * HoldableButton::kSide + 2 * kButtonGap + label + 2;
}

bool TrimFineTuneRow::stacksAt(int width) const {
    // Side by side needs both halves, both gaps and the divider; with halves of 138, any width
    // under 293 stacks.
    return width < 2 * halfWidth() + 2 * kHalfGap + kDividerWidth;
}

QSize TrimFineTuneRow::sizeHint() const {
    return {2 * halfWidth() + 2 * kHalfGap + kDividerWidth, HoldableButton::kSide};
}

QSize TrimFineTuneRow::minimumSizeHint() const {
    return {halfWidth(), HoldableButton::kSide};
}

int TrimFineTuneRow::heightForWidth(int width) const {
    return stacksAt(width) ? 2 * HoldableButton::kSide + kRowGap : HoldableButton::kSide;
}

void TrimFineTuneRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void TrimFineTuneRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change alters the label widths that size the halves, and a direction change moves the
    // places, so the hints are renewed and the views placed again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        updateGeometry();
        arrange();
    }
}

void TrimFineTuneRow::arrange() {
    if (!m_divider) {
        return;  // still being made
    }
    const int side = HoldableButton::kSide;
    const bool stacked = stacksAt(width());
    // Stacked halves take the full width. Side by side, a width of 300 gives (300 - 17) / 2 = 141
    // per half.
    const int half = stacked ? width() : (width() - 2 * kHalfGap - kDividerWidth) / 2;
    const QRect box = rect();
    const auto place = [&](QWidget* w, const QRect& at) {
        // visualRect mirrors each rect for a right-to-left direction, so the places below are
        // written for left to right.
        w->setGeometry(QStyle::visualRect(layoutDirection(), box, at));
    };
    const auto placeHalf = [&](HoldableButton* minus, AppText* label, HoldableButton* plus, QPoint origin) {
        place(minus, QRect(origin, QSize(side, side)));
        // The label gets what the buttons and gaps leave, clamped at zero; with a half of 141 and
        // a side of 32, that is 141 - 76 = 65.
        place(label, QRect(origin + QPoint(side + kButtonGap, 0),
                           QSize(std::max(0, half - 2 * (side + kButtonGap)), side)));
        place(plus, QRect(origin + QPoint(half - side, 0), QSize(side, side)));
    };
    placeHalf(m_startMinus, m_startLabel, m_startPlus, QPoint(0, 0));
    if (stacked) {
        m_divider->hide();
        placeHalf(m_endMinus, m_endLabel, m_endPlus, QPoint(0, side + kRowGap));
    } else {
        // The divider sits 8 px after the start half and is centred vertically on the button
        // height.
        place(m_divider,
              QRect(half + kHalfGap, (side - m_divider->height()) / 2, kDividerWidth, m_divider->height()));
        m_divider->show();
        placeHalf(m_endMinus, m_endLabel, m_endPlus, QPoint(half + 2 * kHalfGap + kDividerWidth, 0));
    }
    // When the stacked state flips, the current height no longer matches. Asking for new geometry
    // lets the parent give the height that heightForWidth() now wants; otherwise the second row
    // would be cut off.
    if (heightForWidth(width()) != height()) {
        updateGeometry();
    }
}

void TrimFineTuneRow::setLabels(const QString& startLabel, const QString& endLabel) {
    m_startLabel->setText(startLabel);
    m_endLabel->setText(endLabel);
    updateGeometry();
    arrange();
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
