/*
 * Lays out and paints a framed box: a rounded black shadow and a face in the set or theme colour
 * with a black border, which slides toward the shadow while pressed. The child sits inside padding
 * plus border on the current face and moves with it; the size hints add padding, border and the
 * rounded-up shadow offset to the child's hints. Setters that change size call updateGeometry and
 * relayout the child, those that change only looks repaint, and layout requests and show events
 * also relayout.
 */
#include "infrastructure/shared/views/neo_container.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"

NeoContainer::NeoContainer(const Style& style, QWidget* child, QWidget* parent)
    : NeoPressable(kPressMs, Curve::EaseInOut, parent), m_style(style) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A non-interactive container ignores mouse presses, so they pass on and no tap is tracked.
    setInteractive(style.animateOnTap);
    setChild(child);
}

void NeoContainer::setChild(QWidget* child) {
    if (m_child == child) {
        return;
    }
    if (m_child) {
        // A replaced child is deleted later, so the container owns every child it is given;
        // passing the current child again returns above and keeps it.
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        child->setParent(this);
        child->show();
    }
    updateGeometry();
    layoutChild();
}

void NeoContainer::setColor(const QColor& color) {
    m_style.color = color;
    update();
}

QColor NeoContainer::color() const {
    // A chosen surface role wins over m_style.color: it is read from the theme's surfaces found at
    // this widget on each call, so setColor has no visible effect until the role is set back to
    // nullptr.
    return m_surfaceRole ? AppThemeContextX::surfaces(this).*m_surfaceRole : m_style.color;
}

void NeoContainer::setSurfaceColor(QColor AppSurfaces::*role) {
    m_surfaceRole = role;
    update();
}

void NeoContainer::setBorderRadius(qreal radius) {
    m_style.borderRadius = radius;
    update();
}

void NeoContainer::setAnimateOnTap(bool animate) {
    m_style.animateOnTap = animate;
    setInteractive(animate);
}

void NeoContainer::setPadding(const QMargins& padding) {
    m_style.padding = padding;
    updateGeometry();
    layoutChild();
}

void NeoContainer::setShadowOffset(qreal offset) {
    m_style.shadowOffset = offset;
    updateGeometry();
    layoutChild();
    update();
}

int NeoContainer::offsetPx() const {
    return int(std::ceil(std::max<qreal>(0, m_style.shadowOffset)));
}

QMargins NeoContainer::inner() const {
    const int border = int(kBorderWidth);
    // Padding of 15 on every side gives 17 on every side.
    return m_style.padding + QMargins(border, border, border, border);
}

QRectF NeoContainer::restingFaceRect() const {
    const int o = offsetPx();
    // A 100x50 widget with a shadow offset of 4 gives a 96x46 face at the origin.
    return QRectF(0, 0, std::max(0, width() - o), std::max(0, height() - o));
}

QRectF NeoContainer::shadowRect() const {
    return restingFaceRect().translated(m_style.shadowOffset, m_style.shadowOffset);
}

QRectF NeoContainer::faceRect() const {
    const qreal shift = m_style.shadowOffset * pressProgress();
    return restingFaceRect().translated(shift, shift);
}

namespace {
// What a child asks for, as a layout would read it (fixed sizes included).
QSize childHint(const QWidget* child) {
    if (!child) {
        return {0, 0};
    }
    QSize hint = child->sizeHint();
    if (!hint.isValid()) {
        // An invalid hint has a negative side; raising it to zero keeps a (-1, 20) hint as (0, 20)
        // rather than dropping the valid height.
        hint = hint.expandedTo(QSize(0, 0));
    }
    // Like a layout, the child's minimum sizes raise the hint and its maximum size caps it.
    return hint.expandedTo(child->minimumSizeHint())
        .expandedTo(child->minimumSize())
        .boundedTo(child->maximumSize());
}
}  // namespace

QSize NeoContainer::sizeHint() const {
    const QMargins m = inner();
    const QSize content = childHint(m_child);
    // A 30x30 child with padding 15, border 2 and offset 4 asks for 30 + 34 + 4 = 68 on each side.
    return QSize(content.width() + m.left() + m.right() + offsetPx(),
                 content.height() + m.top() + m.bottom() + offsetPx());
}

QSize NeoContainer::minimumSizeHint() const {
    const QMargins m = inner();
    // The minimum uses only the child's minimum hint and minimum size; a negative side counts as
    // 0.
    QSize content = m_child ? m_child->minimumSizeHint().expandedTo(m_child->minimumSize()) : QSize(0, 0);
    return QSize(std::max(0, content.width()) + m.left() + m.right() + offsetPx(),
                 std::max(0, content.height()) + m.top() + m.bottom() + offsetPx());
}

bool NeoContainer::hasHeightForWidth() const {
    return m_child && m_child->hasHeightForWidth();
}

int NeoContainer::heightForWidth(int width) const {
    if (!hasHeightForWidth()) {
        return -1;
    }
    const QMargins m = inner();
    // The width handed in includes margins and shadow room, e.g. 200 with padding 10, border 2 and
    // offset 4 leaves 200 - 24 - 4 = 172 for the child.
    const int childWidth = width - m.left() - m.right() - offsetPx();
    return m_child->heightForWidth(std::max(0, childWidth)) + m.top() + m.bottom() + offsetPx();
}

void NeoContainer::layoutChild() {
    if (!m_child) {
        return;
    }
    const QRect face = faceRect().toAlignedRect();
    // The area takes the moving face's position but the resting face's size, so rounding a
    // fractional face rect mid-press can only move the child, never resize it.
    const QRect area =
        QRect(face.topLeft(), restingFaceRect().toAlignedRect().size()).marginsRemoved(inner());
    // During the press animation this runs on every tick; skipping an unchanged geometry spares
    // the child needless move and resize events.
    if (m_child->geometry() != area) {
        m_child->setGeometry(area);
    }
}

void NeoContainer::pressMoved() {
    layoutChild();
    update();
}

void NeoContainer::resizeEvent(QResizeEvent*) {
    layoutChild();
}

bool NeoContainer::event(QEvent* event) {
    // A child that changed its size while this box was hidden asked nobody (Qt posts the
    // request only to a visible parent without a layout): catch up when shown.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        updateGeometry();
        layoutChild();
    }
    return NeoPressable::event(event);
}

void NeoContainer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = m_style.borderRadius;
    const QColor black = QColor::fromRgba(AppPalette::black);
    if (m_style.shadowOffset > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(black);
        painter.drawRoundedRect(shadowRect(), r, r);
    }
    // The border lies inside the face's outline.
    const qreal half = kBorderWidth / 2;
    const QRectF face = faceRect();
    painter.setBrush(color());
    painter.setPen(QPen(black, kBorderWidth));
    // Shrinking the radius by half the pen keeps the border's outer edge on radius r, e.g. 12
    // becomes 11; a radius below 1 clamps to 0.
    const qreal inset = std::max<qreal>(0, r - half);
    painter.drawRoundedRect(face.adjusted(half, half, -half, -half), inset, inset);
}
