#include "infrastructure/shared/views/transparent_scroll_area.h"

#include <QPaintEvent>
#include <QPainter>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/app_scroll_bar.h"
#include "infrastructure/shared/views/focus_ring.h"

namespace {
constexpr qreal kFocusRadius = 12;
const QString kFillName = QStringLiteral("_klipvane_page_fill");

// Paints the page background of the theme at the content's place behind its children. The
// content stays see-through to Qt (no background fill of its own), so scrolling repaints what
// lies beneath its edges (a rounded panel's corners) instead of moving a copy of it along.
class PageBackgroundFill : public QObject {
public:
    explicit PageBackgroundFill(QWidget* content) : QObject(content) {
        setObjectName(kFillName);
        content->installEventFilter(this);
        ActiveTheme::onChanged(content, qOverload<>(&QWidget::update));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* content = static_cast<QWidget*>(watched);
            QPainter painter(content);
            painter.fillRect(static_cast<QPaintEvent*>(event)->rect(),
                             AppThemeContextX::surfaces(content).background);
        }
        return false;
    }
};
}  // namespace

TransparentScrollArea::TransparentScrollArea(QWidget* parent, Qt::Orientation orientation)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    AppScrollBar::install(this);
    if (orientation == Qt::Vertical) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    viewport()->setAutoFillBackground(false);
    // Tab stops here too (the keys scroll the area): the ring shows it like any control's.
    FocusRing::attachInside(this, kFocusRadius);
}

void TransparentScrollArea::setContent(QWidget* content, ContentFill fill) {
    setWidget(content);
    content->setAutoFillBackground(false);
    if (fill == ContentFill::window && !content->findChild<QObject*>(kFillName, Qt::FindDirectChildrenOnly)) {
        new PageBackgroundFill(content);
    }
}
