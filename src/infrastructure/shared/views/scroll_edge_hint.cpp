#include "infrastructure/shared/views/scroll_edge_hint.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <QScrollArea>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/material_icons.h"

namespace {
constexpr qreal kChevronSize = 20;
}  // namespace

// Places both hints over the area's viewport and shows each while content lies past its edge.
class ScrollEdgeHintWatcher : public QObject {
public:
    ScrollEdgeHintWatcher(QAbstractScrollArea* area, ScrollEdgeHint* left, ScrollEdgeHint* right)
        : QObject(area), m_area(area), m_left(left), m_right(right) {
        area->installEventFilter(this);
        area->viewport()->installEventFilter(this);
        watchContent();
        refresh();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::LayoutRequest:
            case QEvent::LayoutDirectionChange:
            case QEvent::ChildAdded:
            case QEvent::ChildRemoved:
                if (watched == m_area) {
                    watchContent();
                }
                refresh();
                break;
            default:
                break;
        }
        return false;
    }

private:
    // The scrolled content: a scroll area's widget, else the viewport's children.
    QWidget* content() const {
        if (auto* scroll = qobject_cast<QScrollArea*>(m_area)) {
            return scroll->widget();
        }
        return nullptr;
    }

    void watchContent() {
        QWidget* now = content();
        if (now && now != m_content) {
            now->installEventFilter(this);
            m_content = now;
        }
    }

    void refresh() {
        QWidget* viewport = m_area->viewport();
        const QRect port = viewport->geometry();
        bool leftHidden = false;
        bool rightHidden = false;
        if (QWidget* inner = content(); inner && inner->isVisible()) {
            // What the content holds (its children), where it stands in the viewport now.
            QRect held = inner->childrenRect();
            if (held.isEmpty()) {
                held = inner->rect();
            }
            held.translate(inner->pos());
            leftHidden = held.left() < 0;
            rightHidden = held.right() > viewport->width() - 1;
        }
        place(m_left, QRect(port.left(), port.top(), ScrollEdgeHint::kWidth, port.height()), leftHidden);
        place(m_right,
              QRect(port.right() + 1 - ScrollEdgeHint::kWidth, port.top(), ScrollEdgeHint::kWidth,
                    port.height()),
              rightHidden);
    }

    static void place(ScrollEdgeHint* hint, const QRect& geometry, bool shown) {
        if (hint->geometry() != geometry) {
            hint->setGeometry(geometry);
        }
        if (hint->isVisibleTo(hint->parentWidget()) != shown) {
            hint->setVisible(shown);
        }
        if (shown) {
            hint->raise();
            hint->update();  // the content beneath moved
        }
    }

    QAbstractScrollArea* m_area;
    QPointer<QWidget> m_content;
    ScrollEdgeHint* m_left;
    ScrollEdgeHint* m_right;
};

ScrollEdgeHint::ScrollEdgeHint(QAbstractScrollArea* area, Qt::Edge edge, QColor AppSurfaces::*ground)
    : QWidget(area), m_area(area), m_edge(edge), m_ground(ground) {
    setObjectName(edge == Qt::LeftEdge ? QStringLiteral("scrollEdgeHintLeft")
                                       : QStringLiteral("scrollEdgeHintRight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    ActiveTheme::onChanged(this, qOverload<>(&QWidget::update));
}

void ScrollEdgeHint::attach(QAbstractScrollArea* area, QColor AppSurfaces::*ground) {
    auto* left = new ScrollEdgeHint(area, Qt::LeftEdge, ground);
    auto* right = new ScrollEdgeHint(area, Qt::RightEdge, ground);
    new ScrollEdgeHintWatcher(area, left, right);
}

void ScrollEdgeHint::paintEvent(QPaintEvent*) {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    QColor solid = surfaces.*m_ground;
    QColor clear = solid;
    clear.setAlpha(0);
    // Clear where it meets the shown content, the surface's own colour over the last part
    // towards the edge, where the chevron stands.
    const bool left = m_edge == Qt::LeftEdge;
    QLinearGradient fade(left ? width() : 0, 0, left ? 0 : width(), 0);
    fade.setColorAt(0, clear);
    fade.setColorAt(0.55, solid);
    fade.setColorAt(1, solid);
    QPainter painter(this);
    // Only over what the content holds: the surface between its pieces stays exactly itself
    // (a blend of a colour over itself is not always exact).
    QRegion pieces;
    if (auto* scroll = qobject_cast<QScrollArea*>(m_area.data()); scroll && scroll->widget()) {
        for (const QWidget* piece : scroll->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (piece->isVisible()) {
                pieces += QRect(piece->mapTo(m_area, QPoint(0, 0)) - pos(), piece->size());
            }
        }
    }
    painter.setClipRegion(pieces);
    painter.fillRect(rect(), fade);
    painter.setClipping(false);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(AppFonts::iconFont(kChevronSize));
    painter.setPen(surfaces.textSecondary);
    const QRectF box(left ? 0 : width() - kChevronSize, (height() - kChevronSize) / 2.0, kChevronSize,
                     kChevronSize);
    painter.save();
    if (left) {
        // The one chevron glyph, mirrored to point left.
        painter.translate(box.center());
        painter.scale(-1, 1);
        painter.translate(-box.center());
    }
    painter.drawText(box, Qt::AlignCenter, QString(QChar(MaterialIcons::chevronRight)));
    painter.restore();
}
