#include "infrastructure/shared/views/direction_rules.h"

#include <QStyle>
#include <QWidget>

namespace DirectionRules {

void keepMediaScaleLeftToRight(QWidget* group) {
    group->setLayoutDirection(Qt::LeftToRight);
}

void keepVideoFrameAsIs(QWidget* grid) {
    grid->setLayoutDirection(Qt::LeftToRight);
}

QRect visualRect(const QWidget* widget, const QRect& bounds, const QRect& logical) {
    return QStyle::visualRect(widget->layoutDirection(), bounds, logical);
}

}  // namespace DirectionRules
