/*
 * Paints one icon-font glyph centred in a fixed square box whose side comes from the icon size, 24
 * when none is set. The colour comes from an explicit colour or, when that is invalid, from the
 * theme's text colours chosen by tone. Painting can also mirror the glyph horizontally in
 * right-to-left layouts.
 */
#include "infrastructure/shared/views/icon_view.h"

#include <QPainter>
#include <cmath>

#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"

IconView::IconView(char16_t glyph, std::optional<qreal> size, const QColor& color, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_color(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconView::setGlyph(char16_t glyph) {
    m_glyph = glyph;
    update();
}

void IconView::setIconSize(std::optional<qreal> size) {
    m_size = size;
    // The size hint depends on the size, so the layout is told to ask again.
    updateGeometry();
    update();
}

void IconView::setColor(const QColor& color) {
    m_color = color;
    update();
}

void IconView::setTone(Tone tone) {
    m_tone = tone;
    update();
}

void IconView::setMatchTextDirection(bool match) {
    m_matchTextDirection = match;
    update();
}

QSize IconView::sizeHint() const {
    // Fractional sizes round up so the glyph is not clipped; 18.5 gives a 19 x 19 box.
    const int side = int(std::ceil(m_size.value_or(24)));
    return {side, side};
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(AppFonts::iconFont(m_size.value_or(24)));
    if (m_matchTextDirection && layoutDirection() == Qt::RightToLeft) {
        // Translating by the width and then scaling x by -1 maps x to width - x, mirroring the
        // glyph within the same box.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    if (m_color.isValid()) {
        painter.setPen(m_color);
    } else {
        // The surfaces are read on every paint, so a theme switch takes effect on the next repaint
        // without storing a colour.
        const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
        painter.setPen(m_tone == Tone::Secondary ? surfaces.textSecondary : surfaces.textPrimary);
    }
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
}
