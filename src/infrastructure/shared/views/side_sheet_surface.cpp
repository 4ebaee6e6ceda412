/*
 * Fills one path with the theme's sheet colour at paint time; the right corners stay square and
 * the left corners are rounded with a radius of 24.
 */
#include "infrastructure/shared/views/side_sheet_surface.h"

#include <QPainter>
#include <QPainterPath>

#include "infrastructure/shared/theme/app_theme_context_x.h"

namespace {
constexpr qreal kRadius = 24;
}

SideSheetSurface::SideSheetSurface(QWidget* parent) : QWidget(parent) {}

void SideSheetSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath path;
    // The path starts at the top right. right() + 1 and bottom() + 1 reach the true edges, because
    // an integer rect's right and bottom lie one pixel inside.
    path.moveTo(r.right() + 1, r.top());
    path.lineTo(r.left() + kRadius, r.top());
    path.arcTo(QRectF(r.left(), r.top(), 2 * kRadius, 2 * kRadius), 90, 90);
    path.lineTo(r.left(), r.bottom() + 1 - kRadius);
    path.arcTo(QRectF(r.left(), r.bottom() + 1 - 2 * kRadius, 2 * kRadius, 2 * kRadius), 180, 90);
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, AppThemeContextX::surfaces(this).sheet);
}
