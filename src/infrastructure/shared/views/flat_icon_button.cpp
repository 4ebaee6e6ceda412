/*
 * Two small widgets. FlatIconButton wraps an IconView in even padding, runs its callback when a
 * mouse press is released inside its rect, and through KeyboardPress gets Tab focus and a square
 * ring around its whole rect. DeleteBadge paints a coral rounded square behind a centred white bin
 * icon.
 */
#include "infrastructure/shared/views/flat_icon_button.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"

FlatIconButton::FlatIconButton(IconView* icon, int padding, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), m_onPressed(std::move(onPressed)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(icon);
    setCursor(Qt::PointingHandCursor);
    KeyboardPress::install(this, FocusRing::ShapeOf([this] { return FocusShape{QRectF(rect()), 0, true}; }));
}

void FlatIconButton::mousePressEvent(QMouseEvent* event) {
    // Accepted so the press does not pass on to the parent.
    event->accept();
}

void FlatIconButton::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged out and released outside the rect does nothing.
    if (rect().contains(event->position().toPoint()) && m_onPressed) {
        m_onPressed();
    }
}

DeleteBadge::DeleteBadge(int side, qreal iconSize, qreal radius, QWidget* parent)
    : QWidget(parent), m_radius(radius) {
    setFixedSize(side, side);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(MaterialIcons::deleteOutline, iconSize, Qt::white), 0, Qt::AlignCenter);
}

void DeleteBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppPalette::coral));
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
