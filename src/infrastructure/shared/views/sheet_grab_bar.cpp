/*
 * Paints a fixed 40 x 4 pill in the given colour or, when none is given, in the theme's border
 * colour read at each paint.
 */
#include "infrastructure/shared/views/sheet_grab_bar.h"

#include <QPainter>

#include "infrastructure/shared/theme/app_theme_context_x.h"

SheetGrabBar::SheetGrabBar(QWidget* parent, std::optional<QRgb> fixedColor)
    : QWidget(parent), m_fixedColor(fixedColor) {
    setFixedSize(40, 4);
}

void SheetGrabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fixedColor ? QColor::fromRgba(*m_fixedColor)
                                  : AppThemeContextX::surfaces(this).border);
    // A 2 px radius, half the height, makes both ends fully round.
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
}
