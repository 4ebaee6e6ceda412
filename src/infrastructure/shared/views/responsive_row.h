#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "infrastructure/shared/views/self_placing_box.h"

// Views side by side in equal widths while each gets at least its minimum width (and at least
// `minItemWidth`), else stacked one below the other at the full width: a row of buttons or
// cards that a narrow window turns into a column instead of cutting it off.
class ResponsiveRow : public SelfPlacingBox {
    Q_OBJECT
public:
    explicit ResponsiveRow(int spacing, int minItemWidth = 0, QWidget* parent = nullptr);

    void addWidget(QWidget* widget);
    // Whether the views are stacked at the current width.
    bool isStacked() const { return stackedAt(width()); }
    bool stackedAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    QList<QWidget*> items() const;
    void place() override;

    int m_spacing;
    int m_minItemWidth;
    QList<QPointer<QWidget>> m_items;
};
