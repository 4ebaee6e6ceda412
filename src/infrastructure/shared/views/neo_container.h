#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>

#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/views/neo_pressable.h"

// The framed box of the app's look: a black shadow of the box's shape and, shadowOffset
// up and to the left of it, the face: `color` with a 2-pixel black border and rounded corners,
// holding the child inside `padding`. Pressing moves the face onto its shadow (60 ms).
//
// The widget is shadowOffset larger than the face on the right and at the bottom, so the
// shadow has room. With animateOnTap false it ignores pointers entirely (its children
// still take theirs) and never calls onTap.
class NeoContainer : public NeoPressable {
    Q_OBJECT
public:
    struct Style {
        QColor color;
        qreal borderRadius = 12;
        bool animateOnTap = true;
        QMargins padding;
        qreal shadowOffset = 4;
    };

    explicit NeoContainer(const Style& style, QWidget* child = nullptr, QWidget* parent = nullptr);

    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }
    void setColor(const QColor& color);
    // The fill as painted: the surface colour of the theme at this place when one was chosen
    // (so it follows theme changes), else `color`.
    QColor color() const;
    void setSurfaceColor(QColor AppSurfaces::*role);
    void setBorderRadius(qreal radius);
    void setAnimateOnTap(bool animate);
    bool animateOnTap() const { return m_style.animateOnTap; }
    void setPadding(const QMargins& padding);
    void setShadowOffset(qreal offset);
    qreal shadowOffset() const { return m_style.shadowOffset; }
    const Style& style() const { return m_style; }

    // The face's rectangle now (it moves while pressed) and at rest.
    QRectF faceRect() const;
    QRectF restingFaceRect() const;
    QRectF shadowRect() const;

    static constexpr qreal kBorderWidth = 2;
    static constexpr int kPressMs = 60;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void pressMoved() override;
    FocusShape focusShape() const override { return FocusShape{faceRect(), m_style.borderRadius, false}; }
    bool event(QEvent* event) override;

private:
    QMargins inner() const;
    int offsetPx() const;
    void layoutChild();

    Style m_style;
    QColor AppSurfaces::*m_surfaceRole = nullptr;
    QPointer<QWidget> m_child;
};
