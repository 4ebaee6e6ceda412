/*
 * Draws a rounded rectangle's outline as dashes by walking along the outline path and stroking
 * each dash as a short polyline, so dashes bend around the corners; the painter's state is saved
 * before and restored after.
 */
#include "features/editor/presentation/widgets/dashed_rounded_rect_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

void DashedRoundedRectPainter::paint(QPainter& painter, const QRectF& area) const {
    QPainterPath outline;
    outline.addRoundedRect(area, m_radius, m_radius);
    const qreal length = outline.length();
    // A degenerate area has no outline length, so nothing is drawn.
    if (length <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, kStrokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (qreal d = 0; d < length; d += kStep) {
        // The last dash is cut at the path's end rather than wrapping past the start.
        const qreal end = std::min(d + kDash, length);
        // A dash follows the curve at the corners: sample it every pixel.
        QPainterPath dash;
        dash.moveTo(outline.pointAtPercent(outline.percentAtLength(d)));
        // One segment per started pixel: a 4.5 px dash gets 5; at least one for a tiny last piece.
        const int steps = std::max(1, int(std::ceil(end - d)));
        for (int i = 1; i <= steps; ++i) {
            const qreal at = d + (end - d) * i / steps;
            dash.lineTo(outline.pointAtPercent(outline.percentAtLength(at)));
        }
        painter.drawPath(dash);
    }
    painter.restore();
}
