#pragma once

#include <QPointer>
#include <QWidget>

#include "infrastructure/shared/theme/app_surfaces.h"

class QAbstractScrollArea;

// Tells that a sideways strip holds more than it shows: on each side where content lies past
// the strip's edge, the content fades into the surface the strip sits on and a chevron points
// the way. It follows every move of the content (wheel, drag, Tab, a resize) and works in
// either direction, as it reads where the content is rather than how it got there. Drawn over
// the strip, it is the strip's page button on that side: a click on it (the chevron or the fade)
// moves the strip about a page that way and does nothing else, so the half-hidden piece under
// the fade is never pressed through it; the wheel over it scrolls the strip as elsewhere. Tab
// reaches it too, and Enter or Space turns the page as a click does; a focused hint that hides
// (the strip reached that end) hands the focus to the strip's piece nearest it. A piece that
// takes the focus is scrolled clear of both fades, its focus ring whole.
class ScrollEdgeHint : public QWidget {
    Q_OBJECT
public:
    // Gives `area` its two hints, faded into `ground` of the theme's surfaces (the colour
    // behind the strip).
    static void attach(QAbstractScrollArea* area, QColor AppSurfaces::*ground = &AppSurfaces::background);

    // The side this hint stands on, on screen.
    Qt::Edge edge() const { return m_edge; }

    static constexpr int kWidth = 44;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class ScrollEdgeHintWatcher;
    ScrollEdgeHint(QAbstractScrollArea* area, Qt::Edge edge, QColor AppSurfaces::*ground);
    // Moves the strip about a page towards this hint's side.
    void turnPage();

    // The area as a plain widget: read through area(), which is empty once its teardown began.
    QAbstractScrollArea* area() const;

    QPointer<QWidget> m_area;
    Qt::Edge m_edge;
    QColor AppSurfaces::*m_ground;
};
