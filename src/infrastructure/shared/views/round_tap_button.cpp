/*
 * Paints an optional filled disc and calls onTap when a press is released inside it. The press is
 * accepted so the release comes back here, not to the picture beneath.
 */
#include "infrastructure/shared/views/round_tap_button.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

RoundTapButton::RoundTapButton(QWidget* parent, QColor fill) : QWidget(parent), m_fill(fill) {
    setCursor(Qt::PointingHandCursor);
}

void RoundTapButton::setChild(QWidget* child, int padding) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    child->setParent(this);
    // The child passes the mouse through, so a click on the icon reaches this button.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(child);
}

void RoundTapButton::setFill(const QColor& fill) {
    m_fill = fill;
    update();
}

void RoundTapButton::paintEvent(QPaintEvent*) {
    // An invalid colour, the default, paints nothing and leaves the button see-through.
    if (!m_fill.isValid()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(QRectF(rect()));
}

void RoundTapButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void RoundTapButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (rect().contains(event->position().toPoint()) && onTap) {
        // A copy: the tap may replace or clear onTap, or delete this button.
        const auto tap = onTap;
        tap();
    }
}
