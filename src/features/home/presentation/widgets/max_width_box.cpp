/*
 * Caps one child's width and centres it horizontally, refitting the child on every resize of the
 * box.
 */
#include "features/home/presentation/widgets/max_width_box.h"

MaxWidthBox::MaxWidthBox(QWidget* child, int maxWidth, QWidget* parent)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth) {
    if (child) {
        child->setParent(this);
        child->show();
    }
}

void MaxWidthBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_child) {
        // Box 1000 wide with a cap of 600 puts the child at x 200, 600 wide.
        const int w = std::min(width(), m_maxWidth);
        m_child->setGeometry((width() - w) / 2, 0, w, height());
    }
}
