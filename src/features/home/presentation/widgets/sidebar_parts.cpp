/*
 * Implements the sidebar's small painted views. The two pressable ones, SidebarIconButton and
 * SidebarSettingRow, follow one pattern: a left press sets m_down, the release fires the callback
 * only when it lands inside the widget, and entering or leaving toggles hover; both paint the same
 * wash from this file's helpers. TurningArrow and SidebarDisclosure each drive an
 * AnimationController with the same duration and curve, so the two move in step when switched
 * together. Most colours are read from the theme while painting, so a theme change shows on the
 * next repaint.
 */
#include "features/home/presentation/widgets/sidebar_parts.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"

namespace {
// Corner radii in pixels for the icon button, the icon tile and the muted panel.
constexpr qreal kButtonRadius = 14;
constexpr qreal kTileRadius = 10;
constexpr qreal kPanelRadius = 14;
// The press and hover wash over a button or row, as a share of the text colour.
constexpr int kHoverAlpha = 18;
// Out of 255: about 7 % for hover and about 14 % for pressed.
constexpr int kDownAlpha = 36;

// Replaces the text colour's alpha instead of scaling it, so the wash has the same strength
// whatever alpha the theme's text colour carries.
QColor wash(const QWidget* widget, bool down) {
    QColor color = AppThemeContextX::surfaces(widget).textPrimary;
    color.setAlpha(down ? kDownAlpha : kHoverAlpha);
    return color;
}

// A release counts only for the left button and only inside the widget's rect, so dragging off
// before letting go cancels the tap.
bool isTap(const QWidget* widget, QMouseEvent* event) {
    return event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}
}  // namespace

// --- SidebarIconButton ---

SidebarIconButton::SidebarIconButton(char16_t glyph, const QString& tooltip, std::function<void()> onPressed,
                                     QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_onPressed(std::move(onPressed)) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_Hover);
    KeyboardPress::install(this, 12);
}

void SidebarIconButton::setFill(const QColor& color) {
    m_fill = color;
    // Clearing the role makes fill() return this fixed colour; setFillRole sets the role again, so
    // whichever setter ran last decides the fill.
    m_fillRole = nullptr;
    update();
}

void SidebarIconButton::setFillRole(QColor AppSurfaces::*role) {
    m_fillRole = role;
    update();
}

void SidebarIconButton::setIconColor(const QColor& color) {
    m_iconColor = color;
    update();
}

QColor SidebarIconButton::fill() const {
    if (m_fillRole) {
        // Read through the member pointer on each call, so a role fill follows the current theme
        // without being set again.
        return AppThemeContextX::surfaces(this).*m_fillRole;
    }
    return m_fill;
}

void SidebarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QColor color = fill();
    // White stands for no fill.
    if (color.isValid() && color != QColor(Qt::white)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(box, kButtonRadius, kButtonRadius);
    }
    // Drawn over the fill so it tints whatever fill is there; wash() picks the darker alpha when
    // pressed, so pressed wins over hover.
    if (m_down || m_hover) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash(this, m_down));
        painter.drawRoundedRect(box, kButtonRadius, kButtonRadius);
    }
    painter.setFont(AppFonts::iconFont(24));
    painter.setPen(m_iconColor.isValid() ? m_iconColor : AppThemeContextX::surfaces(this).textPrimary);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(m_glyph)));
}

void SidebarIconButton::mousePressEvent(QMouseEvent* event) {
    // Only the left button arms the press; other buttons neither darken the view nor lead to a
    // callback.
    if (event->button() == Qt::LeftButton) {
        m_down = true;
        update();
    }
}

void SidebarIconButton::mouseReleaseEvent(QMouseEvent* event) {
    // Read before m_down is cleared; a release without an armed press, for instance after
    // leaveEvent reset it, does nothing.
    const bool tap = m_down && isTap(this, event);
    m_down = false;
    update();
    // The callback runs last, after the view is redrawn unpressed, so no member is touched once it
    // returns.
    if (tap && m_onPressed) {
        m_onPressed();
    }
}

void SidebarIconButton::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void SidebarIconButton::leaveEvent(QEvent*) {
    m_hover = false;
    // Leaving also drops the press, so coming back with the button still held and releasing inside
    // does not fire.
    m_down = false;
    update();
}

// --- SidebarIconTile ---

SidebarIconTile::SidebarIconTile(QRgb color, char16_t glyph, int side, QWidget* parent)
    : QWidget(parent), m_color(QColor::fromRgba(color)), m_glyph(glyph), m_side(side) {
    setFixedSize(side, side);
}

void SidebarIconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(AppPalette::black), 1.5));
    painter.setBrush(m_color);
    // Inset by half the 1.5 px pen so the whole stroke lies inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kTileRadius, kTileRadius);
    // The glyph is 55 % of the side, rounded: a 32 px tile gets an 18 px icon.
    painter.setFont(AppFonts::iconFont(std::round(m_side * 0.55)));
    painter.setPen(QColor::fromRgba(AppPalette::black));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString(QChar(m_glyph)));
}

// --- TurningArrow ---

TurningArrow::TurningArrow(bool open, QWidget* parent) : QWidget(parent) {
    setFixedSize(24, 24);
    // Same duration as SidebarDisclosure, so the arrow finishes turning when the section finishes
    // opening.
    m_animation = new AnimationController(SidebarDisclosure::kDurationMs, this);
    m_animation->setCurve(Curve::EaseInOutCubic);
    m_animation->setReverseCurve(Curve::EaseInOutCubic);
    // Starts at rest in the given state, without animating into it.
    m_animation->setProgress(open ? 1.0 : 0.0);
    // qOverload picks the argument-less update(), so each animation tick simply schedules a
    // repaint.
    connect(m_animation, &AnimationController::changed, this, qOverload<>(&QWidget::update));
    connect(m_animation, &AnimationController::finished, this, qOverload<>(&QWidget::update));
}

void TurningArrow::setOpen(bool open) {
    if (open) {
        m_animation->forward();
    } else {
        m_animation->reverse();
    }
    update();
}

double TurningArrow::turn() const {
    return m_animation->value();
}

void TurningArrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    // Rotates about the centre by 180 degrees times the value: at 0.5 the arrow is turned 90
    // degrees, pointing sideways.
    painter.rotate(180.0 * turn());
    painter.translate(-width() / 2.0, -height() / 2.0);
    painter.setFont(AppFonts::iconFont(24));
    painter.setPen(AppThemeContextX::surfaces(this).textPrimary);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString(QChar(MaterialIcons::keyboardArrowDown)));
}

// --- SidebarDisclosure ---

SidebarDisclosure::SidebarDisclosure(QWidget* content, bool open, QWidget* parent)
    : QWidget(parent), m_content(content), m_open(open) {
    // The content is reparented here rather than put in a layout; resizeEvent and the event filter
    // set its geometry by hand.
    content->setParent(this);
    // Lets the box hear the content's LayoutRequest events, handled in eventFilter.
    content->installEventFilter(this);
    m_animation = new AnimationController(kDurationMs, this);
    m_animation->setCurve(Curve::EaseInOutCubic);
    m_animation->setReverseCurve(Curve::EaseInOutCubic);
    m_animation->setProgress(open ? 1.0 : 0.0);
    connect(m_animation, &AnimationController::changed, this, &SidebarDisclosure::step);
    connect(m_animation, &AnimationController::finished, this, &SidebarDisclosure::step);
    // Fixed vertical policy: the height comes only from the setFixedHeight calls in step,
    // resizeEvent and the event filter.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Runs once so the starting height, visibility and fade match the initial state.
    step();
}

void SidebarDisclosure::setOpen(bool open) {
    // An unchanged state returns early, so repeated calls do not restart the animation.
    if (open == m_open) {
        return;
    }
    m_open = open;
    if (open) {
        m_animation->forward();
    } else {
        m_animation->reverse();
    }
    step();
}

int SidebarDisclosure::contentHeight(int width) const {
    if (!m_content) {
        return 0;
    }
    // Prefers height-for-width when the content supports it and a width is known; a width of 0 or
    // less falls back to the size hint's height.
    if (m_content->hasHeightForWidth() && width > 0) {
        return m_content->heightForWidth(width);
    }
    return m_content->sizeHint().height();
}

int SidebarDisclosure::heightForWidth(int width) const {
    // Content height scaled by the animation value and rounded: 120 px at 0.25 gives 30 px, and
    // closed (0) gives 0.
    return int(std::lround(contentHeight(width) * m_animation->value()));
}

QSize SidebarDisclosure::sizeHint() const {
    const int w = m_content ? m_content->sizeHint().width() : 0;
    // Before the box has a width, the content's preferred width stands in, so the hint already
    // carries the height the box will take.
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize SidebarDisclosure::minimumSizeHint() const {
    const int w = m_content ? m_content->minimumSizeHint().width() : 0;
    // The minimum width follows the content's minimum while the height stays the animated one.
    return {w, sizeHint().height()};
}

void SidebarDisclosure::step() {
    const double t = m_animation->value();
    if (m_content) {
        // Hidden explicitly while closed: a content only not shown yet (as it is just after
        // it came here) would show with this box, its controls taking Tab stops in no room.
        // Qt returns at once when the content is already so.
        m_content->setVisible(t > 0.0);
        // The fade runs only while moving: at rest the content paints without an effect.
        if (t > 0.0 && t < 1.0) {
            if (!m_fade) {
                m_fade = new QGraphicsOpacityEffect(m_content);
                m_content->setGraphicsEffect(m_fade);
            }
            m_fade->setOpacity(t);
        } else if (m_fade) {
            m_content->setGraphicsEffect(nullptr);  // deletes the effect
            m_fade = nullptr;
        }
    }
    // Uses the current width when there is one, otherwise the hinted width, then pins that height;
    // updateGeometry asks the parent layout to take the new size.
    const int h = heightForWidth(width() > 0 ? width() : sizeHint().width());
    setFixedHeight(h);
    updateGeometry();
}

void SidebarDisclosure::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_content) {
        // The content always gets its full height and is clipped by the shorter box, so it does
        // not reflow while the box grows or shrinks.
        m_content->setGeometry(0, 0, width(), contentHeight(width()));
    }
    const int h = heightForWidth(width());
    // Re-pins only when the new width changes the scaled height.
    if (h != height()) {
        setFixedHeight(h);
    }
}

bool SidebarDisclosure::eventFilter(QObject* watched, QEvent* event) {
    // The content's size changed (a longer path arrived): follow it.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        m_content->setGeometry(0, 0, width(), contentHeight(width()));
        setFixedHeight(heightForWidth(width()));
    }
    // Returns the base result, which does not swallow the event, so the content still handles its
    // own layout request.
    return QWidget::eventFilter(watched, event);
}

// --- SidebarSettingRow ---

SidebarSettingRow::SidebarSettingRow(QRgb tileColor, char16_t glyph, const QString& title,
                                     const QString& subtitle, QWidget* trailing,
                                     std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), m_onPressed(std::move(onPressed)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    KeyboardPress::install(this, 12);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(14);
    row->addWidget(new SidebarIconTile(tileColor, glyph, 32));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // The title is the row's only name: it wraps onto a second line rather than losing words.
    m_title = new AppText(title, AppTypography::sora(14, 600));
    m_title->setMaxLines(2);
    QSizePolicy titlePolicy = m_title->sizePolicy();
    // An Ignored horizontal policy lets the layout give the title any width, so a long title wraps
    // within the row instead of widening it.
    titlePolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    m_title->setSizePolicy(titlePolicy);
    texts->addWidget(m_title);
    // An empty subtitle adds no widget and leaves m_subtitle null; subtitle() then returns an
    // empty string.
    if (!subtitle.isEmpty()) {
        m_subtitle = new ElidedText(subtitle, AppTypography::sora(12), AppText::Tone::Secondary);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
    // With no trailing view given, a forward arrow in the secondary text colour takes its place.
    if (!trailing) {
        auto* arrow = new SecondaryIcon(MaterialIcons::arrowForwardIos, 16);
        arrow->setMatchTextDirection(true);
        trailing = arrow;
    }
    // Adding to the layout reparents the trailing view to this row.
    row->addWidget(trailing, 0, Qt::AlignVCenter);
}

QString SidebarSettingRow::title() const {
    return m_title->text();
}

QString SidebarSettingRow::subtitle() const {
    // The cast holds because the constructor sets m_subtitle only to an ElidedText; fullText gives
    // the text before any ellipsis.
    return m_subtitle ? static_cast<ElidedText*>(m_subtitle)->fullText() : QString();
}

void SidebarSettingRow::paintEvent(QPaintEvent*) {
    // At rest nothing is painted, so the card behind the row shows through.
    if (!m_hover && !m_down) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash(this, m_down));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

void SidebarSettingRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_down = true;
        update();
    }
}

void SidebarSettingRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = m_down && isTap(this, event);
    m_down = false;
    update();
    if (tap && m_onPressed) {
        m_onPressed();
    }
}

void SidebarSettingRow::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void SidebarSettingRow::leaveEvent(QEvent*) {
    m_hover = false;
    m_down = false;
    update();
}

// --- ElidedText ---

ElidedText::ElidedText(const QString& text, const TextStyle& style, Tone tone, QWidget* parent)
    : AppText(text, style, parent, tone), m_full(text) {
    // The Ignored horizontal policy and the zero minimum width let the layout shrink the text to
    // any width; elide then fits the text into it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedText::minimumSizeHint() const {
    return {0, AppText::minimumSizeHint().height()};
}

void ElidedText::resizeEvent(QResizeEvent* event) {
    AppText::resizeEvent(event);
    // Re-elides on every resize, so widening the view brings back characters that an earlier,
    // narrower width cut off.
    elide();
}

void ElidedText::elide() {
    // Always cuts m_full rather than the shown text; when the full text fits, it comes back
    // unchanged.
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width());
    // Sets the text only when the cut actually differs from what is shown.
    if (shown != text()) {
        setText(shown);
    }
}

// --- MutedPanel ---

MutedPanel::MutedPanel(QWidget* parent) : QWidget(parent) {}

void MutedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppThemeContextX::surfaces(this).cardMuted);
    painter.drawRoundedRect(QRectF(rect()), kPanelRadius, kPanelRadius);
}

// --- ThinDivider ---

ThinDivider::ThinDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThinDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = AppThemeContextX::surfaces(this).border;
    // The border colour at 60 % of its own alpha.
    color.setAlphaF(color.alphaF() * 0.6);
    painter.fillRect(rect(), color);
}

// --- FlagText ---

namespace {
TextStyle flagStyle(qreal size) {
    TextStyle style = AppTypography::sora(size);
    // The colour emoji family comes first so flag sequences use its glyphs, with the app's own
    // families behind it for other characters.
    style.families = QStringList{QStringLiteral("Noto Color Emoji")} + AppTypography::fontFamilies();
    return style;
}
}  // namespace

FlagText::FlagText(const QString& flag, qreal size, QWidget* parent)
    : AppText(flag, flagStyle(size), parent) {}

// --- SecondaryIcon ---

SecondaryIcon::SecondaryIcon(char16_t glyph, qreal size, QWidget* parent)
    : IconView(glyph, size, QColor(), parent) {
    // The colour is set at construction, on each theme change and on each show, so whichever of
    // these happens last leaves it current.
    restyle();
    ActiveTheme::onChanged(this, &SecondaryIcon::restyle);
}

void SecondaryIcon::showEvent(QShowEvent* event) {
    IconView::showEvent(event);
    restyle();
}

void SecondaryIcon::restyle() {
    setColor(AppThemeContextX::surfaces(this).textSecondary);
}
