/*
 * Lays out and draws a scroll bar that has no arrow buttons. geometryOf computes the track, the
 * handle and the two paging areas from the slider option and the ScrollBarTheme token. A shared
 * proxy style answers Qt's layout and hit-test queries from that same geometry, so dragging and
 * paging use the rectangles the bar paints. One style instance is made lazily and parented to the
 * application, and each AppScrollBar sets it on itself. Each bar repaints on theme change and on
 * pointer entry and exit, and paintEvent draws only the handle, a rounded bar of the theme's width
 * centred across the thickness.
 */
#include "infrastructure/shared/views/app_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/scroll_bar_theme.h"

namespace {
// The four rectangles share the bar's coordinates: subPage runs from the track start to the
// handle, and addPage runs from the handle end to the track end.
struct BarGeometry {
    QRect track;
    QRect handle;
    QRect subPage;
    QRect addPage;
};

// The track between the two end insets and the handle on it, its length the visible share of
// the content, as QCommonStyle lays out a bar, only without arrow buttons.
BarGeometry geometryOf(const QStyleOptionSlider& option, const ScrollBarTheme& token) {
    const bool horizontal = option.orientation == Qt::Horizontal;
    const QRect bar = option.rect;
    const int length = horizontal ? bar.width() : bar.height();
    // The inset is capped at a quarter of the length so the track keeps at least half the bar:
    // with length 40 and endInset 16, the inset is 10 and the track is 20.
    const int inset = std::min(qRound(token.endInset), length / 4);
    const int trackLength = std::max(0, length - 2 * inset);
    int handleLength = trackLength;
    // 64-bit arithmetic keeps maximum minus minimum from overflowing when the range spans most of
    // int.
    const qint64 range = qint64(option.maximum) - option.minimum;
    if (range > 0) {
        const qint64 page = std::max(0, option.pageStep);
        // The handle takes the share page/(range+page) of the track: range 300, page 100 and track
        // 200 give 50. With an empty range it fills the whole track.
        handleLength = int(page * trackLength / (range + page));
        handleLength =
            std::clamp(handleLength, std::min(trackLength, qRound(token.minHandleLength)), trackLength);
    }
    // The slider position maps onto the free span trackLength - handleLength, reversed when the
    // bar is upside down.
    const int start =
        inset + QStyle::sliderPositionFromValue(option.minimum, option.maximum, option.sliderPosition,
                                                trackLength - handleLength, option.upsideDown);
    // Along the bar: [inset, inset + trackLength) is the track; the handle lies at start.
    const auto span = [&](int from, int size) {
        return horizontal ? QRect(bar.left() + from, bar.top(), size, bar.height())
                          : QRect(bar.left(), bar.top() + from, bar.width(), size);
    };
    // Track, handle, then subPage from the track start to the handle, and addPage from the handle
    // end to the track end.
    BarGeometry geometry{span(inset, trackLength), span(start, handleLength), span(inset, start - inset),
                         span(start + handleLength, inset + trackLength - start - handleLength)};
    // Only horizontal bars are mirrored, so in a right-to-left layout the minimum sits at the
    // right edge; visualRect leaves left-to-right rectangles unchanged.
    if (horizontal) {
        for (QRect* rect : {&geometry.track, &geometry.handle, &geometry.subPage, &geometry.addPage}) {
            *rect = QStyle::visualRect(option.direction, bar, *rect);
        }
    }
    return geometry;
}

// Lays the kit's bars out (what the mouse hits follows it); drawing is the bar's own.
class AppScrollBarStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // Other controls, or options that are not slider options, keep the base style's answers.
        if (control != CC_ScrollBar || !slider) {
            return QProxyStyle::subControlRect(control, option, part, widget);
        }
        const BarGeometry geometry = geometryOf(*slider, ScrollBarTheme::of(widget));
        switch (part) {
            case SC_ScrollBarSlider:
                return geometry.handle;
            case SC_ScrollBarGroove:
                return geometry.track;
            case SC_ScrollBarSubPage:
                return geometry.subPage;
            case SC_ScrollBarAddPage:
                return geometry.addPage;
            default:
                return QRect();  // no arrows, no first/last buttons
        }
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& point, const QWidget* widget) const override {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !slider) {
            return QProxyStyle::hitTestComplexControl(control, option, point, widget);
        }
        // The groove is never reported, so a point in the end insets or outside the track hits
        // nothing and a click there does nothing.
        for (SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            if (subControlRect(control, option, part, widget).contains(point)) {
                return part;
            }
        }
        return SC_None;
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent) {
            // The bar's thickness comes from the token, and scroll areas size their bars by it.
            return qRound(ScrollBarTheme::of(widget).thickness);
        }
        if (metric == PM_ScrollBarSliderMin) {
            return qRound(ScrollBarTheme::of(widget).minHandleLength);
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_ScrollBar_Transient) {
            return 0;  // always shown while there is something to scroll
        }
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

QStyle* sharedStyle() {
    // QPointer makes a later call build a new style instead of returning a dangling one if the
    // application has already deleted it.
    static QPointer<AppScrollBarStyle> style;
    if (!style) {
        style = new AppScrollBarStyle();
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
}  // namespace

AppScrollBar::AppScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setObjectName(QStringLiteral("appScrollBar"));
    setStyle(sharedStyle());
    // The track is never filled, so what lies behind the bar shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Colours are read from the token at paint time, so a repaint is enough after a theme change.
    ActiveTheme::onChanged(this, qOverload<>(&QWidget::update));
}

void AppScrollBar::install(QAbstractScrollArea* area) {
    if (!area) {
        return;
    }
    // The new bars get no parent here; the area takes them over.
    area->setVerticalScrollBar(new AppScrollBar(Qt::Vertical));
    area->setHorizontalScrollBar(new AppScrollBar(Qt::Horizontal));
}

QRect AppScrollBar::trackRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Each call recomputes the geometry from the current slider state, so it matches what the
    // style uses for hit testing.
    return geometryOf(option, ScrollBarTheme::of(this)).track;
}

QRect AppScrollBar::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return geometryOf(option, ScrollBarTheme::of(this)).handle;
}

QSize AppScrollBar::sizeHint() const {
    const ScrollBarTheme token = ScrollBarTheme::of(this);
    const int across = qRound(token.thickness);
    // The natural length fits a minimum handle plus both insets: minHandleLength 32 and endInset 4
    // give 40.
    const int along = qRound(token.minHandleLength + 2 * token.endInset);
    return orientation() == Qt::Horizontal ? QSize(along, across) : QSize(across, along);
}

void AppScrollBar::paintEvent(QPaintEvent*) {
    // With an empty range no handle is drawn.
    if (maximum() <= minimum()) {
        return;  // nothing to scroll: a clear track
    }
    const ScrollBarTheme token = ScrollBarTheme::of(this);
    const QRectF handle = handleRect();
    // The painted face is never wider than the bar's thickness.
    const qreal side =
        std::min<qreal>(token.handleWidth, orientation() == Qt::Horizontal ? height() : width());
    const QRectF face = orientation() == Qt::Horizontal
                            ? QRectF(handle.left(), handle.center().y() - side / 2, handle.width(), side)
                            : QRectF(handle.center().x() - side / 2, handle.top(), side, handle.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The active colour shows while the handle is dragged or the pointer is anywhere over the bar.
    painter.setBrush(isSliderDown() || underMouse() ? token.handleActive : token.handle);
    painter.drawRoundedRect(face, side / 2, side / 2);
}

bool AppScrollBar::event(QEvent* event) {
    // underMouse decides the handle colour, so entry and exit must trigger a repaint.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        update();
    }
    return QScrollBar::event(event);
}
