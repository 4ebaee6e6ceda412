#include "infrastructure/shared/views/scroll_helpers.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
class SidewaysWheel : public QObject {
public:
    explicit SidewaysWheel(QAbstractScrollArea* area) : QObject(area), m_area(area) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) {
            return false;
        }
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = m_area->horizontalScrollBar();
        if (bar->maximum() <= 0) {
            return false;
        }
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        const bool sideways = !pixels.isNull() ? pixels.x() != 0 : angle.x() != 0;
        int delta = !pixels.isNull() ? (sideways ? pixels.x() : pixels.y())
                                     : (sideways ? angle.x() : angle.y()) * bar->singleStep() / 40;
        // The bar counts from the strip's start, the right end in a right-to-left strip. A
        // sideways swipe moves the content the way the fingers go, so it turns round there; the
        // plain wheel moves towards the strip's far end when turned down, in either direction.
        if (sideways && m_area->layoutDirection() == Qt::RightToLeft) {
            delta = -delta;
        }
        bar->setValue(bar->value() - delta);
        return true;
    }

private:
    QAbstractScrollArea* m_area;
};
}  // namespace

namespace ScrollHelpers {
void scrollSidewaysByWheel(QAbstractScrollArea* area) {
    area->setProperty(kSidewaysByWheel, true);
    area->viewport()->installEventFilter(new SidewaysWheel(area));
}
}  // namespace ScrollHelpers
