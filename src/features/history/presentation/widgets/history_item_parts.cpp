/*
 * Paints and sizes the small pieces a history card is made of: a four-mode thumbnail square, site
 * marks, a rounded progress bar, a tappable rounded box, a wrapping flow, a label that asks for
 * its whole line and a two-ended row that stacks when its ends no longer fit side by side. The
 * thumbnail's show calls only store state and request a repaint; paintEvent then draws whichever
 * mode was set last. HistoryWrap and HistoryEndsRow each measure and place with one computation,
 * so the height they report for a width is what their children get there.
 */
#include "features/history/presentation/widgets/history_item_parts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/color_contrast.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/material_icons.h"

using HistoryItemFormat::Site;

namespace {
QFont iconFont(qreal size) {
    return AppFonts::iconFont(size);
}

// The broken-picture icon against its box: what a mark that must be seen needs.
constexpr double kFailedIconContrast = 3.2;
}  // namespace

// Reads a part's size as a layout does: the hint, raised to zero if invalid, grown to the minimum
// hint and minimum size, then capped by the maximum size; a hint of 80x20 with a fixed width of
// 100 gives 100x20.
QSize partSize(const QWidget* part) {
    QSize hint = part->sizeHint().expandedTo(QSize(0, 0));
    return hint.expandedTo(part->minimumSizeHint())
        .expandedTo(part->minimumSize())
        .boundedTo(part->maximumSize());
}

int partHeightAt(const QWidget* part, int width) {
    const int h = part->hasHeightForWidth() ? part->heightForWidth(width) : partSize(part).height();
    return std::clamp(h, part->minimumHeight(), part->maximumHeight());
}

// Starts in Site mode with Site::None, so until a show call arrives the square paints only its
// grey fill.
HistoryThumbnailView::HistoryThumbnailView(int size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(size, size);
}

void HistoryThumbnailView::showImage(const QImage& image) {
    m_mode = Mode::Image;
    m_image = image;
    update();
}

void HistoryThumbnailView::showLoading() {
    m_mode = Mode::Loading;
    update();
}

void HistoryThumbnailView::showFailed(const QColor& statusColor, const QColor& surface) {
    m_mode = Mode::Failed;
    m_statusColor = statusColor;
    m_surface = surface;
    update();
}

QColor HistoryThumbnailView::failedFill() const {
    // Painted over the frame, which has the status colour itself: the tint is laid on the
    // card's surface, or the box would be a plain square of the status colour.
    return lerpColor(m_surface, m_statusColor, 0.2);
}

// Measured against failedFill(), the colour the icon actually sits on, not against the card's
// surface.
QColor HistoryThumbnailView::failedIconColor() const {
    return ColorContrast::shadeReaching(m_statusColor, failedFill(), kFailedIconContrast);
}

void HistoryThumbnailView::showSite(Site site) {
    m_mode = Mode::Site;
    m_site = site;
    update();
}

void HistoryThumbnailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Clipping before any mode paints rounds the picture's corners and every fill's alike.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    const QRectF box(rect());
    switch (m_mode) {
        case Mode::Image: {
            // Cover crop: the larger scale fills the whole box, and the crop is the image's
            // centred part with the box's aspect. A 200x100 image in a 56 box: scale = max(0.28,
            // 0.56) = 0.56, shown 100x100, crop from (50, 0), the middle square.
            const QSizeF source = m_image.size();
            const qreal scale = qMax(box.width() / source.width(), box.height() / source.height());
            const QSizeF shown(box.width() / scale, box.height() / scale);
            const QRectF crop(
                QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2), shown);
            painter.drawImage(box, m_image, crop);
            break;
        }
        case Mode::Loading: {
            painter.fillRect(box, QColor::fromRgba(AppPalette::grey100));
            QPen pen(QColor::fromRgba(AppPalette::grey500), 2);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            // An 18 px square round the centre, inset by 1 for the 2 px pen; Qt angles are in
            // sixteenths of a degree, so the arc starts at twelve o'clock and runs 270° clockwise,
            // leaving a quarter open.
            const QRectF arc(box.center() - QPointF(9, 9), QSizeF(18, 18));
            painter.drawArc(arc.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
            break;
        }
        case Mode::Failed: {
            painter.fillRect(box, failedFill());
            painter.setFont(iconFont(24));
            painter.setPen(failedIconColor());
            painter.drawText(box, Qt::AlignCenter, QString(QChar(MaterialIcons::brokenImage)));
            break;
        }
        case Mode::Site:
            painter.fillRect(box, QColor::fromRgba(AppPalette::grey100));
            paintSiteIcon(painter, QRectF(box.center() - QPointF(12, 12), QSizeF(24, 24)), m_site);
            break;
    }
}

// Every path after the None check brackets its drawing with save and restore, so the caller's pen,
// brush, font and hints come back unchanged.
void paintSiteIcon(QPainter& painter, const QRectF& box, Site site) {
    if (site == Site::None) {
        return;
    }
    const QColor color = HistoryItemFormat::siteColor(site);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (site == Site::Link) {
        painter.setFont(iconFont(24));
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, QString(QChar(MaterialIcons::link)));
        painter.restore();
        return;
    }
    // Our own marks: the service's colour with its initial (YouTube: a play sign).
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Inset 1 across and 3 down: in a 24 px box the YouTube badge is 22x18, wider than tall.
    const QRectF badge = box.adjusted(1, 3, -1, -3);
    if (site == Site::YouTube) {
        painter.drawRoundedRect(badge, 5, 5);
        QPainterPath play;
        const QPointF c = badge.center();
        play.moveTo(c + QPointF(-3, -5));
        play.lineTo(c + QPointF(5, 0));
        play.lineTo(c + QPointF(-3, 5));
        play.closeSubpath();
        painter.setBrush(Qt::white);
        painter.drawPath(play);
        painter.restore();
        return;
    }
    // Built once on first use; every site that reaches the lookups below is listed, since None,
    // Link and YouTube returned above.
    static const QHash<Site, QString> initials = {
        {Site::TikTok, QStringLiteral("♪")},      {Site::SoundCloud, QStringLiteral("S")},
        {Site::Instagram, QStringLiteral("I")},   {Site::Facebook, QStringLiteral("f")},
        {Site::X, QStringLiteral("X")},           {Site::Pornhub, QStringLiteral("P")},
        {Site::Dailymotion, QStringLiteral("d")}, {Site::Threads, QStringLiteral("@")},
        {Site::Reddit, QStringLiteral("r")},
    };
    if (site == Site::Pornhub) {
        painter.setPen(color);
        painter.setFont(AppTypography::sora(22, 800).font());
        painter.drawText(box, Qt::AlignCenter, initials.value(site));
        painter.restore();
        return;
    }
    // Reddit and Facebook get a 22 px circle, the rest a 22 px square with 6 px corners; the white
    // initial is centred in the full box.
    const bool round = site == Site::Reddit || site == Site::Facebook;
    if (round) {
        painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    } else {
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
    }
    painter.setPen(Qt::white);
    painter.setFont(AppTypography::sora(14, 800).font());
    painter.drawText(box, Qt::AlignCenter, initials.value(site));
    painter.restore();
}

// Clamped once here, so 1.4 paints full and -0.2 empty.
HistoryProgressBar::HistoryProgressBar(double fraction, const QColor& fill, const QColor& track,
                                       QWidget* parent)
    : QWidget(parent), m_fraction(qBound(0.0, fraction, 1.0)), m_fill(fill), m_track(track) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath clip;
    // The clip rounds the bar's own corners and so the start of the fill; the fill's far end is a
    // straight cut. Width 200 at 0.25 fills 50 px.
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    painter.setClipPath(clip);
    painter.fillRect(rect(), m_track);
    painter.fillRect(QRectF(0, 0, width() * m_fraction, height()), m_fill);
}

HistoryBox::HistoryBox(const QColor& fill, qreal radius, const QColor& border, qreal borderWidth,
                       QWidget* parent)
    : QWidget(parent), m_fill(fill), m_radius(radius), m_border(border), m_borderWidth(borderWidth) {}

// KeyboardPress is installed only when a callback arrives where there was none and the box takes
// no focus at that moment. An empty callback restores the arrow cursor and NoFocus.
void HistoryBox::setOnTap(std::function<void()> onTap) {
    const bool first = !m_onTap && onTap;
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (first && focusPolicy() == Qt::NoFocus) {
        KeyboardPress::install(this, m_radius);
    }
    setFocusPolicy(m_onTap ? Qt::TabFocus : Qt::NoFocus);
}

void HistoryBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The default QColor() is invalid, so a box built with the default arguments has no border.
    if (m_borderWidth > 0 && m_border.isValid()) {
        painter.setPen(QPen(m_border, m_borderWidth));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(m_fill);
    // A pen strokes centred on the path, so insetting by half its width keeps the border inside
    // the widget; width 2 insets by 1 on every side.
    const qreal inset = m_borderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
}

// Accepting the press makes this box the one that receives the release; an ignored press would
// pass to the parent and the tap would never complete here.
void HistoryBox::mousePressEvent(QMouseEvent* event) {
    if (m_onTap) {
        event->accept();
    } else {
        QWidget::mousePressEvent(event);
    }
}

void HistoryBox::mouseReleaseEvent(QMouseEvent* event) {
    // Fires only when released inside, so dragging off cancels. Calling a copy keeps the running
    // function alive even if the callback replaces or clears m_onTap.
    if (m_onTap && rect().contains(event->position().toPoint())) {
        event->accept();
        auto tap = m_onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

HistoryWrap::HistoryWrap(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HistoryWrap::addItem(QWidget* item) {
    item->setParent(this);
    m_items.append(item);
    updateGeometry();
}

// One walk serves both measuring (apply false) and placing (apply true). A line breaks only when
// it already holds an item, so an over-wide item sits alone, shrunk to the width. Width 100, gap
// 6, items 40x20, 40x24, 30x20: the first two share line one (tallest 24), the third wraps to y =
// 30, height 30 + 20 = 50.
int HistoryWrap::place(int width, bool apply) const {
    int x = 0;
    int y = 0;
    int line = 0;
    for (QWidget* item : m_items) {
        const QSize size = item->sizeHint().boundedTo(QSize(qMax(1, width), QWIDGETSIZE_MAX));
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += line + m_spacing;
            line = 0;
        }
        if (apply) {
            // Geometry set by hand is not mirrored: a right-to-left card starts at the right.
            const int left = layoutDirection() == Qt::RightToLeft ? width - x - size.width() : x;
            item->setGeometry(QRect(QPoint(left, y), size));
        }
        x += size.width() + m_spacing;
        line = qMax(line, size.height());
    }
    return m_items.isEmpty() ? 0 : y + line;
}

int HistoryWrap::heightForWidth(int width) const {
    return place(width, false);
}

// The width puts every item on one line; the height is measured at that sum plus one spare gap, so
// nothing wraps and it is the tallest item's height.
QSize HistoryWrap::sizeHint() const {
    int w = 0;
    for (QWidget* item : m_items) {
        w += item->sizeHint().width() + m_spacing;
    }
    return {qMax(0, w - m_spacing), place(qMax(0, w), false)};
}

QSize HistoryWrap::minimumSizeHint() const {
    return {0, 0};
}

void HistoryWrap::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        place(width(), true);
    }
}

void HistoryWrap::resizeEvent(QResizeEvent*) {
    place(width(), true);
}

// Never less than AppText's own minimum; the height is taken at exactly this width.
QSize HistoryLineText::sizeHint() const {
    const QMargins margins = contentsMargins();
    // One pixel over the advance: a fractional advance rounded down would wrap the last word.
    const int line =
        fontMetrics().horizontalAdvance(text()) + 1 + 2 * margin() + margins.left() + margins.right();
    const int width = std::max(line, AppText::minimumSizeHint().width());
    return {width, heightForWidth(width)};
}

// A widget changing parent becomes hidden, so each part is shown again.
HistoryEndsRow::HistoryEndsRow(QWidget* leading, QWidget* trailing, QWidget* parent)
    : SelfPlacingBox(parent), m_leading(leading), m_trailing(trailing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* part : {leading, trailing}) {
        part->setParent(this);
        part->show();
    }
}

// Parts asking for 120 and 80 need 120 + 6 + 80 = 206: a width of 206 keeps one line, 205 stacks.
bool HistoryEndsRow::stackedAt(int width) const {
    // Side by side only while both stay on one line: two texts each wrapped into a narrow
    // column (a long translation) read worse than one under the other.
    const int needed = partSize(m_leading).width() + kSpacing + partSize(m_trailing).width();
    return needed > width;
}

HistoryEndsRow::Places HistoryEndsRow::placesAt(int width) const {
    Places places;
    const QSize leading = partSize(m_leading);
    const QSize trailing = partSize(m_trailing);
    if (stackedAt(width)) {
        const int leadingWidth = std::min(leading.width(), width);
        const int leadingHeight = partHeightAt(m_leading, leadingWidth);
        const int trailingWidth = std::min(trailing.width(), width);
        const int trailingHeight = partHeightAt(m_trailing, trailingWidth);
        places.leading = QRect(0, 0, leadingWidth, leadingHeight);
        places.trailing = QRect(0, leadingHeight + kSpacing, trailingWidth, trailingHeight);
        places.height = places.trailing.bottom() + 1;
    } else {
        // Each keeps at least its longest word; the rest goes to what they ask for, the
        // trailing button first.
        const int leadingMin = m_leading->minimumSizeHint().width();
        const int trailingWidth = std::max(m_trailing->minimumSizeHint().width(),
                                           std::min(trailing.width(), width - kSpacing - leadingMin));
        // Width 300, parts asking for 120 and 80: the trailing part gets 80, the leading min(120,
        // 300 - 6 - 80) = 120; both take the taller height, and the trailing part is pinned at x =
        // 220.
        const int leadingWidth = std::max(0, std::min(leading.width(), width - kSpacing - trailingWidth));
        places.height =
            std::max(partHeightAt(m_leading, leadingWidth), partHeightAt(m_trailing, trailingWidth));
        places.leading = QRect(0, 0, leadingWidth, places.height);
        places.trailing = QRect(width - trailingWidth, 0, trailingWidth, places.height);
    }
    // A rectangle spanning 220..299 in a 300 row moves to 0..79, so the trailing part lands on the
    // left.
    if (layoutDirection() == Qt::RightToLeft) {
        for (QRect* r : {&places.leading, &places.trailing}) {
            r->moveLeft(width - r->right() - 1);
        }
    }
    return places;
}

int HistoryEndsRow::heightForWidth(int width) const {
    return placesAt(width).height;
}

QSize HistoryEndsRow::sizeHint() const {
    const int width = partSize(m_leading).width() + kSpacing + partSize(m_trailing).width();
    return {width, heightForWidth(width)};
}

QSize HistoryEndsRow::minimumSizeHint() const {
    // Stacked, the row is as narrow as its wider view; the height follows the width.
    const QSize leading = m_leading->minimumSizeHint().expandedTo(QSize(0, 0));
    const QSize trailing = m_trailing->minimumSizeHint().expandedTo(QSize(0, 0));
    return {std::max(leading.width(), trailing.width()), std::max(leading.height(), trailing.height())};
}

void HistoryEndsRow::place() {
    const Places places = placesAt(width());
    m_leading->setGeometry(places.leading);
    m_trailing->setGeometry(places.trailing);
}
