/*
 * Forwards a child's size request upward by renewing its own hint, and re-places its views on
 * that, on resizes and on direction changes.
 */
#include "infrastructure/shared/views/self_placing_box.h"

#include <QEvent>

bool SelfPlacingBox::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        place();
    }
    return QWidget::event(event);
}

void SelfPlacingBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}
