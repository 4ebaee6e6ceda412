/*
 * Paints a round pressable button: a black shadow disc and a bordered face disc that slides onto
 * the shadow as the press animation advances, carrying the icon with it. The face is a square
 * taken from the widget's smaller side less the rounded-up shadow offset; pressMoved and
 * resizeEvent re-centre the icon on the current face, and paintEvent draws the shadow first, then
 * the face.
 */
#include "infrastructure/shared/views/neo_circle_icon_button.h"

#include <QPainter>
#include <cmath>

#include "infrastructure/shared/theme/app_palette.h"

NeoCircleIconButton::NeoCircleIconButton(IconView* icon, const QColor& backgroundColor,
                                         std::function<void()> onPressed, QWidget* parent,
                                         const QMargins& padding, qreal shadowOffset)
    : NeoPressable(kPressMs, Curve::EaseOut, parent),
      m_icon(icon),
      m_background(backgroundColor),
      m_padding(padding),
      m_shadowOffset(shadowOffset) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnTap(std::move(onPressed));
    if (icon) {
        // The button becomes the icon's Qt parent, so the icon is deleted with it.
        icon->setParent(this);
        icon->show();
    }
    layoutIcon();
}

void NeoCircleIconButton::setBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

qreal NeoCircleIconButton::borderWidth() const {
    if (m_icon && m_icon->iconSize()) {
        // A 30-pixel icon gets a 2-pixel border.
        return *m_icon->iconSize() / 15.0;
    }
    return 2.0;
}

QSize NeoCircleIconButton::sizeHint() const {
    // Without an icon and with the defaults: 24 + 8 + 8 + 2 * 2 = 44, plus a shadow of 2 gives
    // 46x46.
    const QSize icon = m_icon ? m_icon->sizeHint() : QSize(24, 24);
    const int border = int(std::ceil(borderWidth()));
    const int w = icon.width() + m_padding.left() + m_padding.right() + 2 * border;
    const int h = icon.height() + m_padding.top() + m_padding.bottom() + 2 * border;
    const int side = std::max(w, h);
    // A negative offset counts as 0 and a fractional one rounds up, e.g. 1.5 becomes 2.
    const int o = int(std::ceil(std::max<qreal>(0, m_shadowOffset)));
    return QSize(side + o, side + o);
}

QRectF NeoCircleIconButton::restingFaceRect() const {
    const int o = int(std::ceil(std::max<qreal>(0, m_shadowOffset)));
    // Using the smaller side keeps the face a circle in a non-square widget, anchored at the
    // top-left.
    const qreal side = std::min(width(), height()) - o;
    return QRectF(0, 0, std::max<qreal>(0, side), std::max<qreal>(0, side));
}

QRectF NeoCircleIconButton::shadowRect() const {
    return restingFaceRect().translated(m_shadowOffset, m_shadowOffset);
}

QRectF NeoCircleIconButton::faceRect() const {
    // At full progress the shift equals the offset, so the face lies exactly on shadowRect().
    const qreal shift = m_shadowOffset * pressProgress();
    return restingFaceRect().translated(shift, shift);
}

void NeoCircleIconButton::layoutIcon() {
    if (!m_icon) {
        return;
    }
    const QSize size = m_icon->sizeHint();
    const QPointF centre = faceRect().center();
    // The icon's top-left is rounded to whole pixels, e.g. a centre at 22 with a 24-pixel icon
    // puts it at x 10.
    m_icon->setGeometry(QRect(int(std::lround(centre.x() - size.width() / 2.0)),
                              int(std::lround(centre.y() - size.height() / 2.0)), size.width(),
                              size.height()));
}

void NeoCircleIconButton::pressMoved() {
    layoutIcon();
    update();
}

void NeoCircleIconButton::resizeEvent(QResizeEvent*) {
    layoutIcon();
}

void NeoCircleIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor black = QColor::fromRgba(AppPalette::black);
    painter.setPen(Qt::NoPen);
    painter.setBrush(black);
    if (m_shadowOffset > 0) {
        painter.drawEllipse(shadowRect());
    }
    const qreal border = borderWidth();
    painter.setBrush(m_background);
    painter.setPen(QPen(black, border));
    // The pen is centred on the outline, so insetting by half its width keeps the whole border
    // inside the face.
    painter.drawEllipse(faceRect().adjusted(border / 2, border / 2, -border / 2, -border / 2));
}
