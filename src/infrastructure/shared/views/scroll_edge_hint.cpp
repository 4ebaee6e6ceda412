#include "infrastructure/shared/views/scroll_edge_hint.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/focus_ring_theme.h"
#include "infrastructure/shared/views/focus_order.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/material_icons.h"

namespace {
constexpr qreal kChevronSize = 20;
}  // namespace

// Places both hints over the area's viewport and shows each while content lies past its edge.
//
// The area is held as a plain object and asked for its type at every event: once its teardown
// has begun (the scroll-area part already gone, its layouts and children still being deleted),
// those deletions still send events here, and the area is no scroll area to read any more. The
// first such event removes every filter, before anything of the area is used.
class ScrollEdgeHintWatcher : public QObject {
public:
    ScrollEdgeHintWatcher(QAbstractScrollArea* area, ScrollEdgeHint* left, ScrollEdgeHint* right)
        : QObject(area), m_area(area), m_left(left), m_right(right) {
        area->installEventFilter(this);
        watchContent(area);
        refresh(area);
        // A piece of the strip that takes focus comes out clear of the fades.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { reveal(now); });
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
            case QEvent::ChildRemoved: {
                auto* area = qobject_cast<QAbstractScrollArea*>(m_area);
                if (!area) {
                    stopWatching();
                    break;
                }
                if (watched == m_area) {
                    watchContent(area);
                }
                refresh(area);
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    // The scrolled content: a scroll area's widget, else the viewport's children.
    static QWidget* content(QAbstractScrollArea* area) {
        if (auto* scroll = qobject_cast<QScrollArea*>(area)) {
            return scroll->widget();
        }
        return nullptr;
    }

    void watchContent(QAbstractScrollArea* area) {
        if (QWidget* port = area->viewport(); port && port != m_viewport) {
            port->installEventFilter(this);
            m_viewport = port;
        }
        QWidget* now = content(area);
        if (now && now != m_content) {
            now->installEventFilter(this);
            m_content = now;
        }
    }

    void stopWatching() {
        m_area->removeEventFilter(this);
        if (m_viewport) {
            m_viewport->removeEventFilter(this);
        }
        if (m_content) {
            m_content->removeEventFilter(this);
        }
    }

    void refresh(QAbstractScrollArea* area) {
        QWidget* viewport = area->viewport();
        if (!viewport) {
            return;
        }
        const QRect port = viewport->geometry();
        bool leftHidden = false;
        bool rightHidden = false;
        if (QWidget* inner = content(area); inner && inner->isVisible()) {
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

    void place(ScrollEdgeHint* hint, const QRect& geometry, bool shown) {
        if (hint->geometry() != geometry) {
            hint->setGeometry(geometry);
        }
        if (hint->isVisibleTo(hint->parentWidget()) != shown) {
            if (!shown && hint->hasFocus()) {
                // Hidden, it would hand the focus on along the window's chain: to the other
                // hint, or out of the strip altogether. It stays in the strip instead.
                focusNearestPiece(hint);
            }
            hint->setVisible(shown);
        }
        if (shown) {
            hint->raise();
            hint->update();  // the content beneath moved
        }
    }

    // Gives the focus to the piece of the strip that Tab reaches nearest to `hint`'s side.
    void focusNearestPiece(ScrollEdgeHint* hint) {
        auto* area = qobject_cast<QAbstractScrollArea*>(m_area);
        if (!area || !m_content) {
            return;
        }
        QWidget* viewport = area->viewport();
        const int edgeX = hint->edge() == Qt::LeftEdge ? 0 : viewport->width();
        QWidget* nearest = nullptr;
        int nearestDistance = 0;
        for (QWidget* piece : FocusOrder::chain(m_content)) {
            const QRect at(piece->mapTo(viewport, QPoint(0, 0)), piece->size());
            const int distance = std::abs(at.center().x() - edgeX);
            if (!nearest || distance < nearestDistance) {
                nearest = piece;
                nearestDistance = distance;
            }
        }
        if (nearest) {
            nearest->setFocus(Qt::OtherFocusReason);
        }
    }

    // Scrolls the strip so that `focused`, when it is one of its pieces, and its focus ring
    // lie clear of both hints' fades.
    void reveal(QWidget* focused) {
        auto* area = qobject_cast<QAbstractScrollArea*>(m_area);
        if (!area || !m_content || !focused || !m_content->isAncestorOf(focused)) {
            return;
        }
        const FocusRingTheme ring = FocusRingTheme::of(focused);
        const int margin = ScrollEdgeHint::kWidth + int(std::ceil(ring.gap + ring.width)) + 1;
        const int port = area->viewport()->width();
        const QRect at(focused->mapTo(area->viewport(), QPoint(0, 0)), focused->size());
        // How far the content must move towards the left for the piece to stand clear.
        int shift = 0;
        if (at.width() + 2 * margin > port) {
            shift = at.center().x() - port / 2;
        } else if (at.right() + margin > port - 1) {
            shift = at.right() + margin - (port - 1);
        } else if (at.left() - margin < 0) {
            shift = at.left() - margin;
        }
        if (shift == 0) {
            return;
        }
        // The bar counts from the strip's start: in a right-to-left strip a larger value moves
        // the content to the right. Past either end the bar stops, where that side's hint hides.
        QScrollBar* bar = area->horizontalScrollBar();
        bar->setValue(bar->value() + (area->isRightToLeft() ? -shift : shift));
    }

    QObject* m_area;
    QPointer<QWidget> m_viewport;
    QPointer<QWidget> m_content;
    ScrollEdgeHint* m_left;
    ScrollEdgeHint* m_right;
};

ScrollEdgeHint::ScrollEdgeHint(QAbstractScrollArea* area, Qt::Edge edge, QColor AppSurfaces::*ground)
    : QWidget(area), m_area(area), m_edge(edge), m_ground(ground) {
    setObjectName(edge == Qt::LeftEdge ? QStringLiteral("scrollEdgeHintLeft")
                                       : QStringLiteral("scrollEdgeHintRight"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // The keyboard reaches it as well (Tab, then Enter or Space), with its ring drawn inside.
    KeyboardPress::install(this, 8, 2);
    hide();
    ActiveTheme::onChanged(this, qOverload<>(&QWidget::update));
}

void ScrollEdgeHint::attach(QAbstractScrollArea* area, QColor AppSurfaces::*ground) {
    auto* left = new ScrollEdgeHint(area, Qt::LeftEdge, ground);
    auto* right = new ScrollEdgeHint(area, Qt::RightEdge, ground);
    new ScrollEdgeHintWatcher(area, left, right);
}

QAbstractScrollArea* ScrollEdgeHint::area() const {
    return qobject_cast<QAbstractScrollArea*>(m_area.data());
}

void ScrollEdgeHint::turnPage() {
    QAbstractScrollArea* strip = area();
    if (!strip) {
        return;
    }
    QScrollBar* bar = strip->horizontalScrollBar();
    // What the strip shows less both fades, so the piece half hidden under this one comes out
    // whole and the one half hidden under the other side stays in view.
    const int page = std::max(bar->singleStep(), strip->viewport()->width() - 2 * kWidth);
    // The bar counts from the strip's start: the right end in a right-to-left strip.
    const bool towardsStart = (m_edge == Qt::LeftEdge) != strip->isRightToLeft();
    bar->setValue(bar->value() + (towardsStart ? -page : page));
}

void ScrollEdgeHint::mousePressEvent(QMouseEvent* event) {
    // Taken here, so the piece beneath is never pressed; the page turns on the release.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ScrollEdgeHint::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void ScrollEdgeHint::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (rect().contains(event->position().toPoint())) {
        turnPage();
    }
}

void ScrollEdgeHint::wheelEvent(QWheelEvent* event) {
    // The strip's own wheel handling lives on its viewport, under this hint.
    QAbstractScrollArea* strip = area();
    if (!strip) {
        event->ignore();
        return;
    }
    QWidget* viewport = strip->viewport();
    QWheelEvent forwarded(viewport->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                          event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                          event->phase(), event->inverted(), event->source());
    QCoreApplication::sendEvent(viewport, &forwarded);
    event->setAccepted(forwarded.isAccepted());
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
