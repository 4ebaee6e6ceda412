#pragma once

#include <QWidget>

#include "infrastructure/shared/views/self_placing_box.h"

// The head of an editor card: a lead view (an icon or its tile), the titles beside it taking
// the rest of the width, and an optional trailing view (a pill, a value) at the far side, each
// centred on the row. Where the titles' longest word does not fit beside the lead and the
// trailing view (a narrow window, a language of long words), the lead and the trailing view
// keep the first line and the titles go below them at the full width, rather than cut a word.
class EditorCardHeader : public SelfPlacingBox {
    Q_OBJECT
public:
    // Takes the views over; `trailing` may be null. `spacing` goes between the views, and
    // between the two lines when stacked. With `sideAlignment` Qt::AlignVCenter the lead and
    // the trailing view keep their own height; without, they take the line's height as far as
    // their size policy lets them grow (as in a row layout).
    EditorCardHeader(QWidget* lead, QWidget* titles, QWidget* trailing, int spacing,
                     Qt::Alignment sideAlignment = {}, QWidget* parent = nullptr);

    // Whether the titles go below the lead at the current width.
    bool isStacked() const { return stackedAt(width()); }
    bool stackedAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    // The width beside the lead and the trailing view that the titles get on one line.
    int besideWidth(int width) const;
    int firstLineHeight() const;
    int titlesHeight(int width) const;
    // Where a lead or trailing view goes on a line from `top`, `height` high, at `x`.
    QRect sideRect(const QWidget* w, int x, int top, int height) const;
    void place() override;

    QWidget* m_lead;
    QWidget* m_titles;
    QWidget* m_trailing;
    int m_spacing;
    Qt::Alignment m_sideAlignment;
};
