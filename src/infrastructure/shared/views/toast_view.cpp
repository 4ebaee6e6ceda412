/*
 * Two overlay views that fade in and out through an AnimationController: enter() runs it forward,
 * leave() runs it back once, and gone() fires only when a leave's fade ends. Each view restyles
 * from the theme when the theme changes and when its palette changes, and reads its colours again
 * at paint time. ToastView paints a rounded card tinted with its kind's accent and reports clicks
 * near its close mark through closeRequested(). SnackBarView paints the theme's snack-bar shape
 * and lets the request's colours override the theme's.
 */
#include "infrastructure/shared/views/toast_view.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"

namespace {
constexpr int kFadeMs = 250;

// Fades `widget` with the controller's value while it runs; the effect goes when it rests.
void bindFade(QWidget* widget, AnimationController* animation) {
    QObject::connect(animation, &AnimationController::changed, widget, [widget, animation] {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        // While the controller runs, each tick sets the opacity. Once it stops, the effect is
        // removed and Qt deletes it, so a resting view paints without an effect.
        if (animation->isAnimating()) {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(widget);
                widget->setGraphicsEffect(effect);
            }
            effect->setOpacity(animation->value());
        } else if (effect) {
            widget->setGraphicsEffect(nullptr);
        }
    });
}
}  // namespace

ToastView::ToastView(const QString& message, ToastKind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind) {
    setObjectName(QStringLiteral("Toast"));
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // The icons start with no colour; restyle() below sets it.
    m_icon = new IconView(kind == ToastKind::Error ? MaterialIcons::errorOutline : MaterialIcons::infoOutline,
                          24, QColor(), this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setText(message);
    m_close = new IconView(MaterialIcons::close, 18, QColor(), this);
    m_close->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    m_animation = new AnimationController(kFadeMs, this);
    m_animation->setCurve(Curve::EaseOut);
    m_animation->setReverseCurve(Curve::EaseIn);
    bindFade(this, m_animation);
    // Reports gone() only for a finish that follows leave().
    connect(m_animation, &AnimationController::finished, this, [this] {
        if (m_leaving) {
            Q_EMIT gone();
        }
    });
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &ToastView::restyle);
    restyle();
}

QString ToastView::message() const {
    return m_label->text();
}

void ToastView::enter() {
    m_animation->forward();
}

void ToastView::leave() {
    // A second leave() during the fade-out does nothing, so the reverse fade is not started again.
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    m_animation->reverse();
}

QColor ToastView::accent() const {
    return QColor::fromRgba(m_kind == ToastKind::Error ? AppPalette::coral : AppPalette::indigo);
}

void ToastView::restyle() {
    const AppSurfaces s = AppThemeContextX::surfaces(this);
    m_label->setFont(AppTypography::bodyMedium().withWeight(600).font());
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, s.textPrimary);
    m_label->setPalette(p);
    m_icon->setColor(accent());
    m_close->setColor(s.textSecondary);
    update();
}

void ToastView::changeEvent(QEvent* event) {
    // A palette change can mean the theme at this place has changed, so the colours are read
    // again.
    if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
    QWidget::changeEvent(event);
}

void ToastView::paintEvent(QPaintEvent*) {
    const AppSurfaces s = AppThemeContextX::surfaces(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half of the 1.5 px pen, so the whole stroke lies inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(accent(), 1.5));
    // The fill blends the card colour toward the accent by 0.18 in dark mode and by 0.08 in light
    // mode.
    painter.setBrush(lerpColor(s.card, accent(), AppThemeContextX::isDarkMode(this) ? 0.18 : 0.08));
    painter.drawRoundedRect(box, 12, 12);
}

void ToastView::mouseReleaseEvent(QMouseEvent* event) {
    // The close hit area is the close mark grown by 6 px on each side, so an 18 x 18 mark takes
    // clicks over 30 x 30. Releases anywhere else are ignored.
    if (m_close->geometry().adjusted(-6, -6, 6, 6).contains(event->position().toPoint())) {
        Q_EMIT closeRequested();
    }
}

SnackBarView::SnackBarView(const SnackBarRequest& request, QWidget* parent)
    : QWidget(parent), m_request(request) {
    setObjectName(QStringLiteral("SnackBar"));
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setText(request.message);
    layout->addWidget(m_label, 1);
    // Unlike the toast's controller, this one has no curves set.
    m_animation = new AnimationController(kFadeMs, this);
    bindFade(this, m_animation);
    connect(m_animation, &AnimationController::finished, this, [this] {
        if (m_leaving) {
            Q_EMIT gone();
        }
    });
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &SnackBarView::restyle);
    restyle();
}

QString SnackBarView::message() const {
    return m_label->text();
}

void SnackBarView::enter() {
    m_animation->forward();
}

void SnackBarView::leave() {
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    m_animation->reverse();
}

void SnackBarView::restyle() {
    const SnackBarTheme& theme = AppThemeContextX::theme(this).snackBar;
    m_label->setFont(theme.contentStyle.font());
    QPalette p = m_label->palette();
    // The text colour is the request's own if it has one, else the theme's content colour, else
    // white.
    p.setColor(QPalette::WindowText, m_request.foreground.value_or(theme.contentStyle.colorOr(Qt::white)));
    m_label->setPalette(p);
    update();
}

void SnackBarView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
    QWidget::changeEvent(event);
}

void SnackBarView::paintEvent(QPaintEvent*) {
    const SnackBarTheme& theme = AppThemeContextX::theme(this).snackBar;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The request's background overrides the theme's, and the corner radius always comes from the
    // theme.
    painter.setBrush(m_request.background.value_or(theme.background));
    painter.drawRoundedRect(QRectF(rect()), theme.radius, theme.radius);
}
