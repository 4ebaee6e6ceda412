/*
 * Builds a QFont and a pixel line height from a TextStyle. The with* helpers each return a changed
 * copy, so a shared base style such as a typography token is never altered in place.
 */
#include "infrastructure/shared/theme/text_style.h"

#include <QFontMetricsF>
#include <cmath>

#include "infrastructure/shared/theme/app_typography.h"

TextStyle TextStyle::withColor(const QColor& c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(qreal v) const {
    TextStyle s = *this;
    s.size = v;
    return s;
}

TextStyle TextStyle::withWeight(int w) const {
    TextStyle s = *this;
    s.weight = w;
    return s;
}

TextStyle TextStyle::withHeight(qreal h) const {
    TextStyle s = *this;
    s.height = h;
    return s;
}

QFont TextStyle::font() const {
    QFont f;
    f.setFamilies(families.isEmpty() ? AppTypography::fontFamilies() : families);
    // Rounds the size to whole pixels and keeps it at least 1: 13.6 gives 14, and 0.3 gives 1
    // rather than 0.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    }
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

qreal TextStyle::lineHeight() const {
    if (height) {
        // Uses the unrounded size times the multiple: size 14 with height 1.5 gives 21. Without a
        // multiple, the font's own metrics decide.
        return size * *height;
    }
    return QFontMetricsF(font()).height();
}
