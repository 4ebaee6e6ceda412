#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

class QWidget;

// Contrast as the web's accessibility guidelines measure it, read off rendered pixels: text and
// hints at 4.5:1 or more on what lies behind them, tracks, outlines and focus rings at 3:1.
namespace ContrastProbe {

// The relative luminance of an opaque colour (0..1).
double luminance(QRgb rgb);
// The contrast of two opaque colours (1..21).
double ratio(QRgb a, QRgb b);

// Two colours and their contrast, e.g. a text and the fill it is drawn on.
struct Pair {
    QRgb ink = 0;
    QRgb ground = 0;
    double ratio = 1;
    QString describe() const;  // "#616161 on #e0e0e0 (4.69:1)"
};

// Of the pixels of `area` (in `image`), the colour most of them have (the ground) and the
// one that stands out from it most (the ink): a label's text on its fill.
Pair inkOn(const QImage& image, QRect area);

// A focus ring read off two pictures of the same place, without and with the ring: the colour
// most of the pixels the ring changed take (the ring) against the colour most of the unchanged
// pixels right beside them have (what surrounds the ring).
Pair ringOn(const QImage& without, const QImage& with);

// The window `window` drawn as it is, in opaque RGB.
QImage shot(QWidget* window);
// The rectangle of `widget` in `window`'s coordinates, grown by `margin` on every side.
QRect placeOf(const QWidget* widget, const QWidget* window, int margin = 0);

}  // namespace ContrastProbe
