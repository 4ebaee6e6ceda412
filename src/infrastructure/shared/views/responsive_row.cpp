/*
 * Places its views side by side in equal widths, or stacked at full width. stackedAt makes that
 * choice, and heightForWidth, sizeHint and place all ask it, so the reported height and the set
 * geometry agree. items() leaves out hidden and deleted views.
 */
#include "infrastructure/shared/views/responsive_row.h"

#include <algorithm>

namespace {
QSize minimumOf(const QWidget* w) {
    // The larger of the hint and the set minimum, never negative: an invalid hint of -1 becomes 0.
    return w->minimumSizeHint().expandedTo(w->minimumSize()).expandedTo(QSize(0, 0));
}

int heightAt(const QWidget* w, int width) {
    // Height-for-width when the view has it, else its hint height; raised to its minimum, then
    // kept within its minimum and maximum height.
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    return std::clamp(std::max(h, minimumOf(w).height()), w->minimumHeight(), w->maximumHeight());
}
}  // namespace

ResponsiveRow::ResponsiveRow(int spacing, int minItemWidth, QWidget* parent)
    : SelfPlacingBox(parent), m_spacing(spacing), m_minItemWidth(minItemWidth) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ResponsiveRow::addWidget(QWidget* widget) {
    widget->setParent(this);
    m_items.append(widget);
    widget->show();
    updateGeometry();
    place();
}

QList<QWidget*> ResponsiveRow::items() const {
    QList<QWidget*> out;
    for (const auto& item : m_items) {
        if (item && !item->isHidden()) {
            out << item.data();
        }
    }
    return out;
}

bool ResponsiveRow::stackedAt(int width) const {
    const QList<QWidget*> views = items();
    if (views.size() < 2) {
        return false;
    }
    // For example, at width 300 with spacing 10 and three views, each gets (300 - 20) / 3 = 93;
    // one view needing more than 93 stacks the whole row.
    const int each = (width - m_spacing * int(views.size() - 1)) / int(views.size());
    for (const QWidget* w : views) {
        if (each < std::max(m_minItemWidth, minimumOf(w).width())) {
            return true;
        }
    }
    return false;
}

int ResponsiveRow::heightForWidth(int width) const {
    const QList<QWidget*> views = items();
    if (views.isEmpty()) {
        return 0;
    }
    if (stackedAt(width)) {
        // Stacked, the height is each view's height at the full width, plus one spacing between
        // each pair.
        int total = m_spacing * int(views.size() - 1);
        for (const QWidget* w : views) {
            total += heightAt(w, width);
        }
        return total;
    }
    // Side by side, the tallest view at its share sets the row's height.
    const int each = (width - m_spacing * int(views.size() - 1)) / int(views.size());
    int tallest = 0;
    for (const QWidget* w : views) {
        tallest = std::max(tallest, heightAt(w, each));
    }
    return tallest;
}

QSize ResponsiveRow::sizeHint() const {
    const QList<QWidget*> views = items();
    // The width the views take side by side at their hint widths; the height then follows from
    // heightForWidth at that width.
    int width = m_spacing * std::max(0, int(views.size()) - 1);
    for (const QWidget* w : views) {
        width += std::max(m_minItemWidth, w->sizeHint().width());
    }
    return {width, heightForWidth(width)};
}

QSize ResponsiveRow::minimumSizeHint() const {
    // Stacked, the row is as narrow as its widest view.
    int width = 0;
    for (const QWidget* w : items()) {
        width = std::max(width, minimumOf(w).width());
    }
    // The height follows the width (heightForWidth); the least is that of a row of the views'
    // least heights (a wrapping label's is one line), as a row layout says. The stacked height
    // here would leave a scroll area's content taller than what it holds.
    int height = 0;
    for (const QWidget* w : items()) {
        height = std::max(height, minimumOf(w).height());
    }
    return {width, height};
}

void ResponsiveRow::place() {
    const QList<QWidget*> views = items();
    if (views.isEmpty()) {
        return;
    }
    if (stackedAt(width())) {
        int y = 0;
        for (QWidget* w : views) {
            const int h = heightAt(w, width());
            w->setGeometry(0, y, width(), h);
            y += h + m_spacing;
        }
        return;
    }
    const int n = int(views.size());
    const int each = (width() - m_spacing * (n - 1)) / n;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    for (int i = 0; i < n; ++i) {
        QWidget* w = views.at(i);
        // The last view takes what rounding left over.
        const int itemWidth = i == n - 1 ? width() - x : each;
        // Right to left, the same x counts from the right edge, so the first view ends at the
        // widget's right side.
        const int left = rtl ? width() - x - itemWidth : x;
        w->setGeometry(left, 0, itemWidth, height());
        x += itemWidth + m_spacing;
    }
}
