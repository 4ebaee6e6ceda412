#include "infrastructure/shared/views/transparent_scroll_area.h"

TransparentScrollArea::TransparentScrollArea(QWidget* parent, Qt::Orientation orientation)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    if (orientation == Qt::Vertical) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    viewport()->setAutoFillBackground(false);
}

void TransparentScrollArea::setContent(QWidget* content, ContentFill fill) {
    setWidget(content);
    content->setAutoFillBackground(fill == ContentFill::window);
}
