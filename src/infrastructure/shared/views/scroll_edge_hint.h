#pragma once

#include <QPointer>
#include <QWidget>

#include "infrastructure/shared/theme/app_surfaces.h"

class QAbstractScrollArea;

// Tells that a sideways strip holds more than it shows: on each side where content lies past
// the strip's edge, the content fades into the surface the strip sits on and a chevron points
// the way. It follows every move of the content (wheel, drag, Tab, a resize) and works in
// either direction, as it reads where the content is rather than how it got there. Drawn over
// the strip, transparent to the pointer.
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

private:
    friend class ScrollEdgeHintWatcher;
    ScrollEdgeHint(QAbstractScrollArea* area, Qt::Edge edge, QColor AppSurfaces::*ground);

    QPointer<QAbstractScrollArea> m_area;
    Qt::Edge m_edge;
    QColor AppSurfaces::*m_ground;
};
