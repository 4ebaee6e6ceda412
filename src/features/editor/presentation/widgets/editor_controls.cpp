/*
 * Implements the small controls of the editors' option cards: a round icon button, a format chip
 * with an animated selected look, a wrapping container for chips, a 0..1 slider, an on/off switch,
 * the content of a bottom-bar button, a themed panel, and keyboard taps for framed buttons. Each
 * control paints itself with QPainter from the theme in effect at its place. The interactive
 * controls report through a callback given at construction. Space, Return and Enter act like a
 * click. Focus marks are drawn only while FocusRing::keyboardFocused reports that the focus came
 * from the keyboard.
 */
#include "features/editor/presentation/widgets/editor_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <limits>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/theme/focus_ring_theme.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_container.h"

namespace {
// Return and the keypad's Enter are separate keys, so both are listed.
bool isActivationKey(const QKeyEvent* event) {
    const int key = event->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The mark inside a control's own fixed fill (a round button, a framed button's face): navy,
// which reads on those fills in both themes.
QColor focusColor() {
    return QColor::fromRgba(AppPalette::trimNavy);
}

// The ring around a control, on the card it lies on: the theme's focus-ring colour, which
// reads on that card in either theme.
QColor ringColor(const QWidget* widget) {
    return FocusRingTheme::of(widget).color;
}
}  // namespace

EditorRoundButton::EditorRoundButton(char16_t glyph, int diameter, qreal iconSize, const QColor& fill,
                                     const QColor& ink, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_onPressed(std::move(onPressed)) {
    // The square fixed size keeps the disc drawn in paintEvent a true circle.
    setFixedSize(diameter, diameter);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The icon lets mouse events through, so presses reach the button itself. The layout keeps the
    // icon centred at any diameter.
    m_icon = new IconView(glyph, iconSize, ink);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_icon, 0, Qt::AlignCenter);
}

void EditorRoundButton::setGlyph(char16_t glyph) {
    m_icon->setGlyph(glyph);
}

char16_t EditorRoundButton::glyph() const {
    return m_icon->glyph();
}

void EditorRoundButton::activate() {
    if (m_onPressed) {
        m_onPressed();
    }
}

void EditorRoundButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc is inset by 1 so its 1-wide outline is not clipped at the widget's edge.
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Without a fill of its own the button takes the card's, with a faint outline.
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    // With a fill of its own, the outline is m_outline, and an invalid one draws no outline.
    // Without a fill, the theme's border is used.
    const QColor outline = m_fill.isValid() ? m_outline : surfaces.border;
    painter.setPen(outline.isValid() ? QPen(outline, 1) : QPen(Qt::NoPen));
    painter.setBrush(m_fill.isValid() ? m_fill : surfaces.card);
    painter.drawEllipse(disc);
    // While the left button is held on it, a translucent black disc over the face darkens it.
    if (m_down) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppPalette::black30));
        painter.drawEllipse(disc);
    }
    // The mark is inset a further pixel so its 2-wide pen stays inside the disc.
    if (FocusRing::keyboardFocused(this)) {
        painter.setPen(QPen(focusColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
    }
}

void EditorRoundButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_down = true;
        update();
    }
}

void EditorRoundButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after a left press on this button. Releasing outside it just clears
    // the pressed look without calling back.
    if (event->button() != Qt::LeftButton || !m_down) {
        return;
    }
    m_down = false;
    update();
    if (rect().contains(event->position().toPoint())) {
        activate();
    }
}

void EditorRoundButton::keyPressEvent(QKeyEvent* event) {
    // Activation happens on the key press itself. Any other key goes on to QWidget's handling.
    if (isActivationKey(event)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

EditorFormatChip::EditorFormatChip(const QString& key, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_key(key), m_onTap(std::move(onTap)), m_look(new AnimationController(180, this)) {
    m_look->setCurve(Curve::EaseOut);
    m_look->setReverseCurve(Curve::EaseOut);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_look, &AnimationController::changed, this, qOverload<>(&QWidget::update));
}

void EditorFormatChip::setSelected(bool selected) {
    // Only a real change starts the animation, so setting the same state again does not restart
    // it.
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    selected ? m_look->forward() : m_look->reverse();
    update();
}

QSize EditorFormatChip::sizeHint() const {
    // The width is the key's advance in the bold 13 font plus 36. For example, an advance of 30
    // gives 66×38. The fixed 38 height leaves room for the shadow below the pill.
    const QFontMetrics metrics(AppTypography::sora(13, 700).font());
    return QSize(metrics.horizontalAdvance(m_key) + 36, 38);
}

void EditorFormatChip::paintEvent(QPaintEvent*) {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    const double t = m_look->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pill keeps 4 free at the bottom, where the shadow drawn 2 lower shows.
    const QRectF pill = QRectF(rect()).adjusted(2, 2, -2, -4);
    const qreal radius = pill.height() / 2;
    // The shadow's alpha is 0.25·t, so it is 0.125 halfway through the fade and absent when
    // unselected.
    if (t > 0) {
        QColor shadow = QColor::fromRgba(AppPalette::selectedChipBlue);
        shadow.setAlphaF(0.25 * t);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(pill.translated(0, 2), radius, radius);
    }
    // The outline fades out as t rises and is dropped entirely at t = 1.
    QColor outline = surfaces.textSecondary;
    outline.setAlphaF(0.25f * float(1 - t));
    painter.setPen(t < 1 ? QPen(outline, 1) : QPen(Qt::NoPen));
    // The fill blends from the card colour to the selected blue by t. The text below blends from
    // primary text to white in the same way.
    painter.setBrush(lerpColor(surfaces.card, QColor::fromRgba(AppPalette::selectedChipBlue), t));
    painter.drawRoundedRect(pill, radius, radius);
    if (FocusRing::keyboardFocused(this)) {
        painter.setPen(QPen(ringColor(this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(pill.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
    painter.setPen(lerpColor(surfaces.textPrimary, QColor::fromRgba(AppPalette::white), t));
    painter.setFont(AppTypography::sora(13, 700).font());
    painter.drawText(pill, Qt::AlignCenter, m_key);
}

void EditorFormatChip::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from passing to the parent, so the release comes back to this
    // chip.
    event->accept();
}

void EditorFormatChip::mouseReleaseEvent(QMouseEvent* event) {
    // The chip does not change its own selection. It only reports the tap, so selection stays with
    // whoever calls setSelected.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
    }
}

void EditorFormatChip::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event)) {
        if (m_onTap) {
            m_onTap();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditorChipWrap::addChip(QWidget* chip) {
    // The chip is placed by the next arrange with apply, which runs on a resize or a change of
    // layout direction.
    chip->setParent(this);
    m_chips.append(chip);
    updateGeometry();
}

// Flow layout in logical coordinates. A chip starts a new row only when it is not the first on its
// row and would pass `width`, so a chip wider than the width sits alone. For example, at width 100
// with three chips 40 wide, the chips land at x 0 and 48. The third chip would end at 136, so it
// wraps to y = 48 (38 + 10). The result is then 86. An empty list gives 0.
int EditorChipWrap::arrange(int width, bool apply) const {
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QWidget* chip : m_chips) {
        const QSize size = chip->sizeHint();
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + 10;
            rowHeight = 0;
        }
        if (apply) {
            // The chip's rect is mirrored within its row's full-width strip, so rows fill from the
            // right in a right-to-left layout.
            chip->setGeometry(DirectionRules::visualRect(this, QRect(0, y, width, size.height()),
                                                         QRect(QPoint(x, y), size)));
        }
        x += size.width() + 8;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
}

int EditorChipWrap::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize EditorChipWrap::sizeHint() const {
    int width = 0;
    for (QWidget* chip : m_chips) {
        // Every chip adds its width plus 8, trailing gap included, so arrange at this width keeps
        // all chips on one row.
        width += chip->sizeHint().width() + 8;
    }
    return QSize(width, arrange(width, false));
}

QSize EditorChipWrap::minimumSizeHint() const {
    int widest = 0;
    for (QWidget* chip : m_chips) {
        widest = std::max(widest, chip->sizeHint().width());
    }
    // One row: the height the wrap needs at its real width comes from heightForWidth. The
    // height of one chip per row would hold a whole scrolling column taller than it is.
    return QSize(widest, arrange(std::numeric_limits<int>::max() / 2, false));
}

void EditorChipWrap::resizeEvent(QResizeEvent*) {
    arrange(width(), true);
}

void EditorChipWrap::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Mirroring depends on the direction, so the chips must be placed again when it changes.
    if (event->type() == QEvent::LayoutDirectionChange) {
        arrange(width(), true);
    }
}

EditorSlider::EditorSlider(std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    DirectionRules::keepMediaScaleLeftToRight(this);
}

// Unlike change, setValue does not call back, so a value set from outside is not reported again.
void EditorSlider::setValue(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value != m_value) {
        m_value = value;
        update();
    }
}

void EditorSlider::change(double value) {
    // Only a real change is reported. A drag held past an end reports the end once, then nothing.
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

namespace {
constexpr double kKnobRadius = 9;
// The keyboard's ring around the knob: 3 beyond it, its pen 2 wide. The track ends that far
// from the sides, so the ring of a knob at either end is drawn whole.
constexpr double kKnobRingRadius = kKnobRadius + 3;
// The inset is 9 + 3 + 2 = 14 on each side.
constexpr double kSliderInset = kKnobRingRadius + 2;
}  // namespace

void EditorSlider::setFromX(double x) {
    // This maps x onto the track. For example, at width 228 the usable length is 200, so x = 114
    // gives (114 − 14)/200 = 0.5. Points before the inset clamp to 0 in change. The max with 1
    // keeps a very narrow widget from dividing by zero or a negative length.
    const double usable = std::max(1.0, double(width()) - 2 * kSliderInset);
    change((x - kSliderInset) / usable);
}

QPointF EditorSlider::knobCentre() const {
    const double usable = std::max(1.0, double(width()) - 2 * kSliderInset);
    // This is the inverse of setFromX, so a press lands the knob under the pointer.
    return {kSliderInset + usable * m_value, height() / 2.0};
}

void EditorSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ControlTheme tokens = ControlTheme::of(this);
    const double usable = std::max(1.0, double(width()) - 2 * kSliderInset);
    const double cy = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.track);
    // The track is 4 high and centred vertically. The filled part runs from the left as far as the
    // value.
    painter.drawRoundedRect(QRectF(kSliderInset, cy - 2, usable, 4), 2, 2);
    painter.setBrush(tokens.trackFilled);
    painter.drawRoundedRect(QRectF(kSliderInset, cy - 2, usable * m_value, 4), 2, 2);
    const QPointF thumb = knobCentre();
    painter.setBrush(tokens.thumb);
    painter.drawEllipse(thumb, kKnobRadius, kKnobRadius);
    if (FocusRing::keyboardFocused(this)) {
        painter.setPen(QPen(ringColor(this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(thumb, kKnobRingRadius, kKnobRingRadius);
    }
}

void EditorSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setFromX(event->position().x());
    }
}

void EditorSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        setFromX(event->position().x());
    }
}

void EditorSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Left and Down lower the value, Right and Up raise it. change clamps the result to 0..1.
        case Qt::Key_Left:
        case Qt::Key_Down:
            change(m_value - 0.05);
            return;
        case Qt::Key_Right:
        case Qt::Key_Up:
            change(m_value + 0.05);
            return;
        case Qt::Key_Home:
            change(0);
            return;
        case Qt::Key_End:
            change(1);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

EditorActionContent::EditorActionContent(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The spinner stays hidden until set is called with busy true.
    m_spinner = new CircularProgress(16, 2, QColor::fromRgba(AppPalette::white));
    m_label =
        new AppText(QString(), AppTypography::sora(14, 700).withColor(QColor::fromRgba(AppPalette::white)));
    // The label keeps its whole width: a bar too narrow for two buttons stacks them instead.
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The stretches on both sides centre the spinner and label together in the bar.
    row->addStretch(1);
    row->addWidget(m_spinner);
    row->addWidget(m_label);
    row->addStretch(1);
    m_spinner->hide();
}

void EditorActionContent::set(const QString& label, bool busy) {
    m_label->setText(label);
    m_spinner->setVisible(busy);
}

QString EditorActionContent::label() const {
    return m_label->text();
}

namespace {
// The focus ring over a framed button's face, shown while the button has the focus from the
// keyboard.
class FaceFocusRing : public QWidget {
public:
    // The ring is a child of the button and lets the mouse through, so clicks still reach the face
    // under it.
    explicit FaceFocusRing(NeoContainer* button) : QWidget(button), m_button(button) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void follow() {
        // The ring covers the whole button and shows on any focus. raise keeps it above the face's
        // content.
        setGeometry(m_button->rect());
        setVisible(m_button->hasFocus());
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Focus from a click leaves the ring shown but drawing nothing.
        if (!FocusRing::keyboardFocused(m_button)) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(focusColor(), 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        const qreal radius = m_button->style().borderRadius;
        // The dashed outline sits 3 inside the resting face. Its radius is reduced by 2 to follow
        // the face's corners.
        painter.drawRoundedRect(m_button->restingFaceRect().adjusted(3, 3, -3, -3), radius - 2, radius - 2);
    }

private:
    NeoContainer* m_button;
};

class KeyboardTap : public QObject {
public:
    // Both the filter and the ring are children of the button, so they go with it.
    explicit KeyboardTap(NeoContainer* button)
        : QObject(button), m_button(button), m_ring(new FaceFocusRing(button)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                // An activation key is consumed even when animateOnTap returns false. Only then is
                // tapped emitted.
                if (isActivationKey(static_cast<QKeyEvent*>(event))) {
                    if (m_button->animateOnTap()) {
                        Q_EMIT m_button->tapped();
                    }
                    return true;
                }
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::Resize:
                // Returning false afterwards lets the button handle focus and resize events
                // itself.
                m_ring->follow();
                break;
            default:
                break;
        }
        return false;
    }

private:
    NeoContainer* m_button;
    FaceFocusRing* m_ring;
};
}  // namespace

// --- switch ---

EditorSwitch::EditorSwitch(bool checked, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), m_checked(checked), m_onChanged(std::move(onChanged)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // This fixes the switch at 50×30.
    setFixedSize(sizeHint());
}

// setChecked is silent. Only toggle reports the new value.
void EditorSwitch::setChecked(bool checked) {
    if (m_checked != checked) {
        m_checked = checked;
        update();
    }
}

void EditorSwitch::toggle() {
    m_checked = !m_checked;
    update();
    if (m_onChanged) {
        m_onChanged(m_checked);
    }
}

void EditorSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(QColor::fromRgba(AppPalette::black), 2));
    painter.setBrush(m_checked ? QColor::fromRgba(AppPalette::coral)
                               : QColor::fromRgba(AppPalette::switchOff));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is 8 smaller than the track and 4 from its end. At 30 high, the track is 26 high
    // and the knob 18 across. The knob sits at x 6 when off and at 48 − 4 − 18 = 26 when on.
    const qreal d = track.height() - 8;
    const qreal x = m_checked ? track.right() - 4 - d : track.left() + 4;
    painter.setBrush(QColor::fromRgba(AppPalette::white));
    painter.setPen(QPen(QColor::fromRgba(AppPalette::black), 1.5));
    painter.drawEllipse(QRectF(x, track.top() + 4, d, d));
    if (FocusRing::keyboardFocused(this)) {
        painter.setPen(QPen(ringColor(this), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring goes around the whole switch, inset 1 so its pen is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, height() / 2.0);
    }
}

void EditorSwitch::mouseReleaseEvent(QMouseEvent* event) {
    // The switch has no press handler. A left release inside it is enough to flip it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
    }
}

void EditorSwitch::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event)) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void makeKeyboardPressable(NeoContainer* button) {
    button->setFocusPolicy(Qt::StrongFocus);
    // The filter is parented to the button, so it lives as long as the button.
    button->installEventFilter(new KeyboardTap(button));
}

void EditorSurfacePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // m_role picks which surface colour to use, read at each paint, so the panel follows the theme
    // in effect.
    painter.fillRect(rect(), AppThemeContextX::surfaces(this).*m_role);
    if (m_shadowAbove) {
        // The shade fades from 30% black to clear over kShadowHeight at the panel's own top edge.
        QLinearGradient shade(0, 0, 0, kShadowHeight);
        shade.setColorAt(0, QColor::fromRgba(AppPalette::black30));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRectF(0, 0, width(), kShadowHeight), shade);
    }
}
