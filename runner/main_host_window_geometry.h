#pragma once

#include <QRect>
#include <QSize>
#include <QtMath>

// The main window's fixed frame on a screen: half the visible width, the whole visible
// height, centred horizontally; the minimum and maximum size are that size.
struct MainHostWindowGeometry {
    QRect frame;
    QSize minimumSize;
    QSize maximumSize;

    static MainHostWindowGeometry forVisibleFrame(const QRect& visible) {
        const double width = visible.width() * 0.5;
        const QSize size(qRound(width), visible.height());
        const int x = visible.x() + qRound((visible.width() - width) * 0.5);
        return {QRect(QPoint(x, visible.y()), size), size, size};
    }

    bool operator==(const MainHostWindowGeometry&) const = default;
};
