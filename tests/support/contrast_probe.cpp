/*
 * Measures colour contrast from rendered pixels. luminance linearises each sRGB channel and
 * weights the three, and ratio compares two luminances with a 0.05 offset. inkOn tallies the
 * colours of a rectangle, takes the commonest as ground and the colour with the highest ratio
 * against it as ink. ringOn diffs two shots to find ring pixels and their unchanged neighbours.
 * shot and placeOf supply the image and area those readers take.
 */
#include "support/contrast_probe.h"

#include <QColor>
#include <QHash>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ContrastProbe {
namespace {
// The colour most of `pixels` have.
QRgb commonest(const QHash<QRgb, int>& counts) {
    // An empty hash gives 0. Ties go to the smaller colour value, so the answer does not depend on
    // QHash iteration order.
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}
}  // namespace

double luminance(QRgb rgb) {
    const auto channel = [](int v) {
        const double c = v / 255.0;
        // Values at or below 0.03928 lie on the linear part of the sRGB curve and the rest on the
        // power curve; 255 gives 1.0, so white has luminance 1.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double ratio(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 offset keeps the ratio finite for black: white on black gives (1 + 0.05) / (0 +
    // 0.05) = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString Pair::describe() const {
    return QStringLiteral("%1 on %2 (%3:1)")
        .arg(QColor(ink).name(), QColor(ground).name())
        .arg(ratio, 0, 'f', 2);
}

Pair inkOn(const QImage& image, QRect area) {
    // Clipping keeps pixel() inside the image; an area wholly outside leaves no counts, so the
    // pair is 0 on 0 at ratio 1.
    area &= image.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Alpha is forced to opaque so that the same colour with different alpha is counted in
            // one bucket.
            ++counts[image.pixel(x, y) | 0xFF000000];
        }
    }
    Pair pair;
    pair.ground = commonest(counts);
    // Ink starts as the ground at ratio 1, so a one-colour area reports 1:1, and only a strictly
    // higher ratio replaces the ink.
    pair.ink = pair.ground;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const double r = ratio(it.key(), pair.ground);
        if (r > pair.ratio) {
            pair.ratio = r;
            pair.ink = it.key();
        }
    }
    return pair;
}

Pair ringOn(const QImage& without, const QImage& with) {
    const QRect area = without.rect() & with.rect();
    // Colours are compared opaque, so only a change of colour marks a ring pixel.
    const auto changed = [&](int x, int y) {
        return (without.pixel(x, y) | 0xFF000000) != (with.pixel(x, y) | 0xFF000000);
    };
    // The ring's own colour, and that of the unchanged pixels right beside it: what the eye
    // sees around the ring (not what the ring was drawn over).
    QHash<QRgb, int> rings;
    QHash<QRgb, int> grounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!changed(x, y)) {
                continue;
            }
            ++rings[with.pixel(x, y) | 0xFF000000];
            for (const QPoint step : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
                const QPoint next = QPoint(x, y) + step;
                // Only the four direct neighbours inside the area that the ring left unchanged
                // count as ground; diagonals are never looked at.
                if (area.contains(next) && !changed(next.x(), next.y())) {
                    ++grounds[with.pixel(next) | 0xFF000000];
                }
            }
        }
    }
    Pair pair;
    if (rings.isEmpty() || grounds.isEmpty()) {
        return pair;  // no ring at all: 1:1
    }
    pair.ink = commonest(rings);
    pair.ground = commonest(grounds);
    pair.ratio = ratio(pair.ink, pair.ground);
    return pair;
}

QImage shot(QWidget* window) {
    // Format_RGB32 stores alpha as 0xFF, matching the opaque colours the readers compare.
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect placeOf(const QWidget* widget, const QWidget* window, int margin) {
    // mapTo gives the widget's top-left in window coordinates, and adjusted grows each side: a
    // 100x20 widget with margin 2 becomes 104x24.
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())
        .adjusted(-margin, -margin, margin, margin);
}

}  // namespace ContrastProbe
