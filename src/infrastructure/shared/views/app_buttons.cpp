/*
 * Paints the theme's stock buttons and gives line edits the theme's input look. AppButton tracks
 * hover and a left-button press itself. It reads its ButtonTheme afresh for each size query and
 * paint. On a release inside its rect it runs the callback and then emits pressed(). AppInputStyle
 * copies the theme's font, inset and colours onto a QLineEdit once, when called.
 */
#include "infrastructure/shared/views/app_buttons.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/views/focus_ring.h"

AppButton::AppButton(const QString& label, Variant variant, std::function<void()> onPressed, QWidget* parent,
                     const QColor& foreground)
    : QWidget(parent),
      m_label(label),
      m_variant(variant),
      m_onPressed(std::move(onPressed)),
      m_foreground(foreground) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    KeyboardPress::install(this, variant == Variant::Text ? 999 : 12);
}

void AppButton::setLabel(const QString& label) {
    m_label = label;
    // The size hint depends on the label's width, so the layout is told to ask for it again.
    updateGeometry();
    update();
}

ButtonTheme AppButton::buttonTheme() const {
    const AppTheme& theme = AppThemeContextX::theme(this);
    // Read from the theme at each call, so a theme switch shows at the next paint with nothing
    // cached.
    ButtonTheme b = m_variant == Variant::Elevated ? theme.elevatedButton
                    : m_variant == Variant::Text   ? theme.textButton
                                                   : theme.outlinedButton;
    // An invalid colour, the default, keeps the theme's foreground.
    if (m_foreground.isValid()) {
        b.foreground = m_foreground;
    }
    return b;
}

QSize AppButton::sizeHint() const {
    const ButtonTheme b = buttonTheme();
    const QFontMetrics metrics(b.textStyle.font());
    const int horizontal = m_variant == Variant::Text ? 12 : 24;
    // Width is the label's advance plus padding on both sides: a label 50 wide gives 74 for a text
    // button and 98 otherwise. Height is at least 40, so a font 16 high gives max(40, 36) = 40.
    return QSize(metrics.horizontalAdvance(m_label) + 2 * horizontal, std::max(40, metrics.height() + 20));
}

void AppButton::paintEvent(QPaintEvent*) {
    const ButtonTheme b = buttonTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = b.borderWidth / 2;
    // Insets the box by half the border so a stroke centred on its edge stays inside the widget; a
    // border of 1 insets 0.5.
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    // Text buttons are pill-shaped, with a radius of half their height.
    const qreal radius = m_variant == Variant::Text ? box.height() / 2 : b.radius;
    painter.setPen(b.borderWidth > 0 ? QPen(b.borderColor, b.borderWidth) : Qt::NoPen);
    painter.setBrush(b.background);
    painter.drawRoundedRect(box, radius, radius);
    // Hover and focus lay the foreground over the fill at 8% opacity, and a press at 12%.
    if (m_hover || m_down || hasFocus()) {
        QColor overlay = b.foreground;
        overlay.setAlphaF(m_down ? 0.12f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(box, radius, radius);
    }
    QColor ink = b.foreground;
    if (!isEnabled()) {
        // Only the label dims when disabled; the fill and border keep their colours.
        ink.setAlphaF(0.38f);
    }
    painter.setPen(ink);
    painter.setFont(b.textStyle.font());
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

void AppButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_down = true;
    update();
}

void AppButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no press started here is ignored, so a drag begun elsewhere cannot activate
    // the button.
    if (event->button() != Qt::LeftButton || !m_down) {
        event->ignore();
        return;
    }
    m_down = false;
    update();
    // Releasing outside the button after pressing it cancels the click.
    if (rect().contains(event->position().toPoint())) {
        activate();
    }
}

void AppButton::activate() {
    // The callback may destroy the button, for example by closing its dialog; the QPointer then
    // becomes null and the signal is skipped.
    QPointer<AppButton> self(this);
    if (m_onPressed) {
        m_onPressed();
    }
    if (self) {
        Q_EMIT pressed();
    }
}

void AppButton::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void AppButton::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

void AppInputStyle::apply(QLineEdit* field, const TextStyle& textStyle) {
    const InputTheme& input = AppThemeContextX::theme(field).input;
    field->setFrame(false);
    field->setFont(textStyle.font());
    field->setTextMargins(input.contentPadding);
    QPalette p = field->palette();
    // The kit's fields sit in a muted box, where the theme's lighter hint would fade.
    p.setColor(QPalette::PlaceholderText, ControlTheme::of(field).fieldHint);
    // The text colour is set only when the style carries one; otherwise the palette's own stays.
    if (textStyle.color) {
        p.setColor(QPalette::Text, *textStyle.color);
    }
    // A transparent base draws no fill over the muted box the field sits in.
    p.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(p);
}
