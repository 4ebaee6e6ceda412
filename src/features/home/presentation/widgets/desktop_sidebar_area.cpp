/*
 * Animates a fixed-width box between an expanded and a collapsed width and keeps its one child
 * sidebar filling the box's height. setCollapsed drives the AnimationController forward towards
 * collapsed or in reverse towards expanded. Each changed or finished tick calls applyWidth, which
 * interpolates the width from the controller's value and fixes it. The resulting resizeEvent
 * re-lays the child and emits widthChanged when the width moved.
 */
#include "features/home/presentation/widgets/desktop_sidebar_area.h"

#include <QResizeEvent>
#include <cmath>

#include "infrastructure/shared/views/motion.h"

DesktopSidebarArea::DesktopSidebarArea(int expandedWidth, int collapsedWidth, int durationMs, QWidget* parent)
    : QWidget(parent), m_expanded(expandedWidth), m_collapsedWidth(collapsedWidth) {
    setObjectName(QStringLiteral("sidebarArea"));
    // Progress 0 is expanded, 1 collapsed.
    m_animation = new AnimationController(durationMs, this);
    m_animation->setCurve(Curve::EaseInOutCubic);
    m_animation->setReverseCurve(Curve::EaseInOutCubic);
    connect(m_animation, &AnimationController::changed, this, &DesktopSidebarArea::applyWidth);
    connect(m_animation, &AnimationController::finished, this, &DesktopSidebarArea::applyWidth);
    setAttribute(Qt::WA_StaticContents);
    // Fixes a width from the controller's current value at once, so the box has a definite width
    // before any animation runs.
    applyWidth();
}

void DesktopSidebarArea::setCollapsed(bool collapsed) {
    // A repeated call is ignored, so an animation in progress is not restarted.
    if (collapsed == m_collapsed) {
        return;
    }
    m_collapsed = collapsed;
    if (collapsed) {
        m_animation->forward();
    } else {
        m_animation->reverse();
    }
    // Applies the first step immediately instead of waiting for the controller's first changed
    // signal.
    applyWidth();
}

void DesktopSidebarArea::applyWidth() {
    const double t = m_animation->value();
    // Linear interpolation from the expanded width to the collapsed width: with 288 and 104, t =
    // 0.5 gives 288 - 184 * 0.5 = 196.
    const int w = int(std::lround(m_expanded + (m_collapsedWidth - m_expanded) * t));
    // setFixedWidth pins both minimum and maximum, so a box whose current width already matches
    // but whose minimum does not is still fixed.
    if (w != width() || minimumWidth() != w) {
        setFixedWidth(w);
    }
}

void DesktopSidebarArea::setSidebar(QWidget* sidebar) {
    if (m_sidebar == sidebar) {
        return;
    }
    if (m_sidebar) {
        m_sidebar->hide();
        m_sidebar->deleteLater();
    }
    m_sidebar = sidebar;
    if (sidebar) {
        sidebar->setParent(this);
        // The sidebar keeps at least the expanded width while the box is narrower; the box
        // clips it.
        sidebar->setGeometry(0, 0, std::max(width(), sidebar->minimumWidth()), height());
        sidebar->show();
    }
}

QSize DesktopSidebarArea::sizeHint() const {
    return QSize(width(), 400);
}

void DesktopSidebarArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_sidebar) {
        m_sidebar->setGeometry(0, 0, std::max(width(), m_sidebar->minimumWidth()), height());
    }
    // A resize that changes only the height emits nothing.
    if (event->size().width() != event->oldSize().width()) {
        Q_EMIT widthChanged(width());
    }
}
