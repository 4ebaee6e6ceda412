/*
 * Builds a pressable row: a horizontal layout holding a leading icon, a word-wrapped title that
 * takes the spare width, and an optional trailing icon that setTrailing appends at the end. A
 * left-button press marks the row as pressed and repaints it. The release runs the action only if
 * that press came first and the pointer is still inside the row. The wash is painted only while
 * the pointer is over the row, and it is stronger while the row is pressed; enter and leave events
 * just schedule a repaint.
 */
#include "infrastructure/shared/views/app_list_tile.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"

AppListTile::AppListTile(char16_t icon, const QColor& iconColor, const QString& title, const Style& style,
                         std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_style(style), m_action(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The radius passed here is never below 6, so a square row (style radius 0) still passes 6.
    KeyboardPress::install(this, std::max<qreal>(6, style.radius), 4);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(style.padding);
    row->setSpacing(style.gap);
    row->addWidget(new IconView(icon, style.iconSize, iconColor, this));
    m_title = new AppText(title, style.titleStyle, this);
    m_title->setObjectName(QStringLiteral("tileTitle"));
    m_title->setWordWrap(true);
    // Stretch 1 gives the title all leftover width, which pushes a trailing icon added later to
    // the row's far end.
    row->addWidget(m_title, 1);
}

void AppListTile::setTrailing(std::optional<char16_t> icon, const QColor& color) {
    // Deleting any previous icon first keeps at most one trailing icon; the QPointer turns null
    // once the widget is gone, so hasTrailing then reports false.
    if (m_trailing) {
        delete m_trailing.data();
    }
    // An empty optional only removes the icon, and the colour is ignored.
    if (!icon) {
        return;
    }
    m_trailing = new IconView(*icon, m_style.iconSize, color, this);
    m_trailing->setObjectName(QStringLiteral("tileTrailing"));
    // The cast holds because the constructor installed a QHBoxLayout on this row.
    static_cast<QHBoxLayout*>(layout())->addWidget(m_trailing);
}

QString AppListTile::title() const {
    return m_title->text();
}

void AppListTile::paintEvent(QPaintEvent*) {
    // Without the pointer over it the row paints nothing and stays transparent.
    if (!underMouse()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = AppThemeContextX::surfaces(this).textPrimary;
    // The wash is 10% of the primary text colour while pressed and 6% while only hovered.
    wash.setAlphaF(m_pressed ? 0.1f : 0.06f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    painter.fillPath(path, wash);
}

void AppListTile::enterEvent(QEnterEvent*) {
    update();
}

void AppListTile::leaveEvent(QEvent*) {
    update();
}

void AppListTile::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored so they travel on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_pressed = true;
    update();
}

void AppListTile::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The pressed flag is cleared on every release, so a release with no prior press here never
    // runs the action.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_action) {
        // The copy keeps the callable alive even after the row and its m_action are destroyed.
        auto action = m_action;  // the action may delete this row
        action();
    }
}

bool AppListTile::hasTrailing() const {
    return !m_trailing.isNull();
}
