#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The dashed outline of a rounded rectangle (the watermark image tile's frame): dashes of 7
// with gaps of 5 along the outline from its start, stroked 1.4 wide; the last dash may be
// shorter.
class DashedRoundedRectPainter {
public:
    DashedRoundedRectPainter(QColor color, qreal radius) : m_color(color), m_radius(radius) {}

    void paint(QPainter& painter, const QRectF& area) const;
    // Only a new colour asks for a repaint.
    bool shouldRepaint(const DashedRoundedRectPainter& previous) const { return previous.m_color != m_color; }

    const QColor& color() const { return m_color; }
    qreal radius() const { return m_radius; }

    static constexpr qreal kDash = 7;
    static constexpr qreal kStep = 12;
    static constexpr qreal kStrokeWidth = 1.4;

private:
    QColor m_color;
    qreal m_radius;
};
