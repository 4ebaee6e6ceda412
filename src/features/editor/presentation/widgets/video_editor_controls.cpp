/*
 * Four small painted controls for the video editor: a switch, a continuous slider, a selectable
 * chip and a container that lays chips out in wrapping rows. Each control takes a callback at
 * construction and calls it only on user input (click, drag or key). Their setters change what is
 * shown without calling back, so a page can mirror its model without looping into itself. One
 * shared ring painter shows keyboard focus. The switch and the chip treat Space, Return and Enter
 * as activation. VideoFormatChipWrap reparents the chips it is given and positions them itself
 * from their size hints.
 */
#include "features/editor/presentation/widgets/video_editor_controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

#include "app/theme/app_palette.h"
#include "app/theme/app_theme_context_x.h"
#include "app/theme/app_typography.h"
#include "features/editor/presentation/widgets/video_editor_tokens.h"
#include "infrastructure/shared/views/motion.h"

namespace {
bool isActivationKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Drawn one pixel inside `box`, so the 2-px pen stays within it and is not cut at the widget's
// edge.
void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius) {
    QPen pen(QColor::fromRgba(VideoEditorTokens::focusRing), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
}

// Clamps `t` into 0..1 before handing it to lerpColor, so an out-of-range progress acts like the
// nearest end.
QColor mix(const QColor& a, const QColor& b, double t) {
    return lerpColor(a, b, std::clamp(t, 0.0, 1.0));
}
}  // namespace

// --- switch ---

VideoEditorSwitch::VideoEditorSwitch(bool checked, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), m_checked(checked), m_onChanged(std::move(onChanged)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The switch is always its size hint, 50 x 30, so a layout cannot stretch the track.
    setFixedSize(sizeHint());
}

// Quiet setter: it repaints on a real change but never calls m_onChanged, unlike toggle().
void VideoEditorSwitch::setChecked(bool checked) {
    if (m_checked != checked) {
        m_checked = checked;
        update();
    }
}

// Both the click path and the key path end here, so each flip is reported exactly once with the
// new value.
void VideoEditorSwitch::toggle() {
    m_checked = !m_checked;
    update();
    if (m_onChanged) {
        m_onChanged(m_checked);
    }
}

void VideoEditorSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2-px inset keeps the 2-px outline inside the widget. At 50 x 30 the track is 46 x 26,
    // with half-height radii giving fully round ends.
    const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(QColor::fromRgba(AppPalette::black), 2));
    painter.setBrush(m_checked ? QColor::fromRgba(AppPalette::coral)
                               : QColor::fromRgba(VideoEditorTokens::switchOff));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob sits 4 px inside the track on each side. Its diameter is 26 - 8 = 18 at the default
    // size. Its left edge is at x = 6 when off and at 48 - 4 - 18 = 26 when on.
    const qreal d = track.height() - 8;
    const qreal x = m_checked ? track.right() - 4 - d : track.left() + 4;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor::fromRgba(AppPalette::black), 1.5));
    painter.drawEllipse(QRectF(x, track.top() + 4, d, d));
    if (hasFocus()) {
        paintFocusRing(painter, rect(), height() / 2.0);
    }
}

void VideoEditorSwitch::mouseReleaseEvent(QMouseEvent* event) {
    // Flips only if the release is still over the widget, so dragging off before releasing cancels
    // the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
    }
}

void VideoEditorSwitch::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event)) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- slider ---

namespace {
// Thumb diameter. The track runs from half a thumb in on each side, so the thumb never overhangs
// the widget at 0 or 1.
constexpr qreal kThumb = 18;
}

VideoEditorSlider::VideoEditorSlider(double value, std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), m_value(std::clamp(value, 0.0, 1.0)), m_onChanged(std::move(onChanged)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VideoEditorSlider::setValue(double value) {
    // Quiet setter: clamps into 0..1 and repaints without calling m_onChanged.
    m_value = std::clamp(value, 0.0, 1.0);
    update();
}

// The single path for user changes. It clamps, drops a value equal to the current one and only
// then notifies, so repeated keys at an end do not report again.
void VideoEditorSlider::change(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value) {
        return;
    }
    m_value = value;
    update();
    if (m_onChanged) {
        m_onChanged(m_value);
    }
}

void VideoEditorSlider::setFromX(double x) {
    // Maps x so the thumb's centre follows the pointer. On a 218-px widget the span is 200: x = 9
    // gives 0, x = 109 gives 0.5 and x = 209 gives 1. The max(1, …) keeps the divisor positive
    // when the widget is narrower than the thumb.
    const double span = std::max(1.0, width() - kThumb);
    change((x - kThumb / 2) / span);
}

void VideoEditorSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    const qreal cy = height() / 2.0;
    const qreal left = kThumb / 2;
    const qreal right = width() - kThumb / 2;
    // The thumb centre moves linearly from left (value 0) to right (value 1).
    const qreal x = left + (right - left) * m_value;
    painter.setPen(Qt::NoPen);
    painter.setBrush(surfaces.border);
    painter.drawRoundedRect(QRectF(left, cy - 3, right - left, 6), 3, 3);
    // The accent reads on light and dark cards alike.
    const QColor fill =
        QColor::fromRgba(AppThemeContextX::isDarkMode(this) ? AppPalette::violet : AppPalette::indigo);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(left, cy - 3, x - left, 6), 3, 3);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(fill, 2));
    painter.drawEllipse(QPointF(x, cy), kThumb / 2 - 1, kThumb / 2 - 1);
    if (hasFocus()) {
        paintFocusRing(painter, QRectF(x - kThumb / 2 - 3, cy - kThumb / 2 - 3, kThumb + 6, kThumb + 6),
                       kThumb / 2 + 3);
    }
}

void VideoEditorSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setFromX(event->position().x());
    }
}

void VideoEditorSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        setFromX(event->position().x());
    }
}

void VideoEditorSlider::keyPressEvent(QKeyEvent* event) {
    // Left and Right swap their direction in a right-to-left layout; Up and Down always move up
    // and down the 0..1 range.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
        case Qt::Key_Left:
            change(m_value + (rtl ? 0.05 : -0.05));
            return;
        case Qt::Key_Right:
            change(m_value + (rtl ? -0.05 : 0.05));
            return;
        case Qt::Key_Down:
            change(m_value - 0.05);
            return;
        case Qt::Key_Up:
            change(m_value + 0.05);
            return;
        case Qt::Key_Home:
            // Home and End jump straight to the ends; change() ignores them when the value is
            // already there.
            change(0);
            return;
        case Qt::Key_End:
            change(1);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// --- choice chip ---

namespace {
TextStyle chipStyle() {
    return AppTypography::sora(13, 700);
}
}  // namespace

VideoFormatChip::VideoFormatChip(QString label, bool highlighted, std::function<void()> onTap,
                                 QWidget* parent)
    : QWidget(parent),
      m_label(std::move(label)),
      m_highlighted(highlighted),
      m_onTap(std::move(onTap)),
      m_look(new AnimationController(VideoEditorTokens::kChipAnimationMs, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    m_look->setCurve(Curve::EaseOut);
    m_look->setReverseCurve(Curve::EaseOut);
    // Starts at its end state without animating, so the first paint already shows the right look.
    m_look->setProgress(highlighted ? 1 : 0);
    connect(m_look, &AnimationController::changed, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
}

// The width is the label's advance in the chip font plus 36 px of padding; the height is fixed at
// 38.
QSize VideoFormatChip::sizeHint() const {
    const QFontMetrics metrics(chipStyle().font());
    return {metrics.horizontalAdvance(m_label) + 36, 38};
}

void VideoFormatChip::setHighlighted(bool highlighted) {
    // Returning early keeps a repeated call from restarting the animation. forward() and reverse()
    // run the progress toward 1 or 0.
    if (highlighted == m_highlighted) {
        return;
    }
    m_highlighted = highlighted;
    if (highlighted) {
        m_look->forward();
    } else {
        m_look->reverse();
    }
}

void VideoFormatChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    const bool dark = AppThemeContextX::isDarkMode(this);
    const double t = m_look->value();
    // The box leaves 3 px at the bottom for the shadow, which is drawn 2 px lower.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3);
    if (t > 0) {
        QColor shadow = QColor::fromRgba(VideoEditorTokens::shadowSoft);
        // The shadow's alpha is scaled by the progress, so it fades in as the chip becomes
        // highlighted.
        shadow.setAlphaF(shadow.alphaF() * t);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(box.translated(0, 2), 12, 12);
    }
    const QColor plainFill = surfaces.card;
    // Fill, border and text colour all blend from the plain look toward navy with white text by
    // the same progress.
    const QColor fill = mix(plainFill, QColor::fromRgba(VideoEditorTokens::navy), t);
    QColor border =
        QColor::fromRgba(dark ? VideoEditorTokens::chipBorderDark : VideoEditorTokens::chipBorderLight);
    border = mix(border, QColor::fromRgba(VideoEditorTokens::navy), t);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 12, 12);
    painter.setPen(mix(surfaces.textPrimary, Qt::white, t));
    painter.setFont(chipStyle().font());
    painter.drawText(box, Qt::AlignCenter, m_label);
    if (hasFocus()) {
        paintFocusRing(painter, QRectF(rect()).adjusted(0, 0, 0, -2), 13);
    }
}

void VideoFormatChip::mouseReleaseEvent(QMouseEvent* event) {
    // Only reports the tap; the chip does not highlight itself, so its owner decides and calls
    // setHighlighted.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
    }
}

void VideoFormatChip::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event)) {
        if (m_onTap) {
            m_onTap();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- wrap ---

namespace {
constexpr int kChipSpacing = 8;
constexpr int kRunSpacing = 10;
}  // namespace

VideoFormatChipWrap::VideoFormatChipWrap(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VideoFormatChipWrap::addChip(VideoFormatChip* chip) {
    // Reparenting makes the wrap own the chip. updateGeometry makes the layout ask again for the
    // height at its width.
    chip->setParent(this);
    m_chips.append(chip);
    chip->show();
    updateGeometry();
}

// A single greedy pass that both measures and, with `apply`, positions. A chip that would pass
// `width` starts a new row, unless it is the first in its row; a chip wider than `width` therefore
// gets a row of its own. For example, at width 200 with chips 90 x 38, the chips land at x 0 and
// 98 (98 + 90 = 188 fits). A third would end at 286, so it moves to y = 48, and the result is 86.
int VideoFormatChipWrap::place(int width, bool apply) const {
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (VideoFormatChip* chip : m_chips) {
        const QSize size = chip->sizeHint();
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + kRunSpacing;
            rowHeight = 0;
        }
        if (apply) {
            // In right-to-left layouts each row is mirrored, so the first chip sits at the right
            // edge.
            const int left = layoutDirection() == Qt::RightToLeft ? width - x - size.width() : x;
            chip->setGeometry(left, y, size.width(), size.height());
        }
        x += size.width() + kChipSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
}

int VideoFormatChipWrap::heightForWidth(int width) const {
    return place(width, false);
}

QSize VideoFormatChipWrap::sizeHint() const {
    int width = 0;
    for (VideoFormatChip* chip : m_chips) {
        width += chip->sizeHint().width() + kChipSpacing;
    }
    // The preferred size puts every chip on one row. The summed width keeps a trailing 8 px, which
    // the returned width drops. With no chips this gives 0 x 0.
    return {std::max(0, width - kChipSpacing), place(std::max(1, width), false)};
}

QSize VideoFormatChipWrap::minimumSizeHint() const {
    int widest = 0;
    for (VideoFormatChip* chip : m_chips) {
        widest = std::max(widest, chip->sizeHint().width());
    }
    // The narrowest width that cuts no chip is the widest chip. The height is what place() gives
    // at that width.
    return {widest, place(widest, false)};
}

void VideoFormatChipWrap::resizeEvent(QResizeEvent*) {
    // Chips are only ever positioned here, at the widget's current width.
    place(width(), true);
}
