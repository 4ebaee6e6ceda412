/*
 * Provides the pieces the gallery sheets are built from: a panel with rounded left corners and
 * Escape handling, a grab bar, a header, a file info card, a press button base with the chip and
 * sheet button built on it, edge labels, and a slider with one thumb or two. A press button's
 * action decides its feel: with none it loses its tap animation, focus and pointer, and an
 * EnabledChange makes it restyle. setGallerySheetControlEnabled relies on that, so disabling a
 * control is enough to repaint it in the disabled colours of the light ControlTheme. The slider
 * keeps values on a scale from 0 to a maximum and maps them to pixels inside an inset track.
 */
#include "features/gallery/presentation/widgets/gallery_media_action_sheet_widgets.h"

#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/theme/gallery_sheet_palette.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/clamped_text.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"

namespace {
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}
constexpr qreal kPanelRadius = 20;
}  // namespace

void setGallerySheetControlEnabled(QWidget* control, bool enabled) {
    // Each control repaints itself in the disabled colours as its enabled state changes.
    control->setEnabled(enabled);
}

// Every sheet control takes its track and disabled colours from this one light theme.
ControlTheme gallerySheetControls() {
    return ControlTheme::light();
}

// --- panel -----------------------------------------------------------------------------------

GallerySheetPanel::GallerySheetPanel(bool scrollable, QMargins padding, QWidget* parent) : QWidget(parent) {
    // The outer layout has no margins, so the given padding applies only inside the body column.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QWidget();
    body->setAutoFillBackground(false);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(padding);
    m_column->setSpacing(0);
    // A scrollable panel puts the body inside a transparent scroll area; otherwise the body fills
    // the panel directly.
    if (scrollable) {
        auto* scroll = new TransparentScrollArea(this);
        scroll->setContent(body);
        outer->addWidget(scroll);
    } else {
        outer->addWidget(body);
    }
}

// Fills a shape with the two left corners rounded by kPanelRadius and the right side square out to
// the edge; the arcs start at 90 and 180 degrees and each sweeps a quarter turn.
void GallerySheetPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath path;
    path.moveTo(r.right() + 1, r.top());
    path.lineTo(r.left() + kPanelRadius, r.top());
    path.arcTo(QRectF(r.left(), r.top(), 2 * kPanelRadius, 2 * kPanelRadius), 90, 90);
    path.lineTo(r.left(), r.bottom() + 1 - kPanelRadius);
    path.arcTo(QRectF(r.left(), r.bottom() + 1 - 2 * kPanelRadius, 2 * kPanelRadius, 2 * kPanelRadius), 180,
               90);
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, rgba(GallerySheetPalette::panel));
}

void GallerySheetPanel::keyPressEvent(QKeyEvent* event) {
    // Only bare Escape cancels; with any modifier the key goes on to QWidget. What cancel does is
    // left to each sheet's handleCancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        handleCancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- grabber and header ----------------------------------------------------------------------

GallerySheetGrabber::GallerySheetGrabber(QWidget* parent)
    : SheetGrabBar(parent, GallerySheetPalette::grabber) {
    setObjectName(QStringLiteral("gallerySheetGrabber"));
    // Mouse events pass through the bar to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

GallerySheetHeader::GallerySheetHeader(const QString& title, const QString& subtitle, char16_t icon,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("gallerySheetHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tile = new NeoContainer({rgba(GallerySheetPalette::iconTile), 12, false, QMargins(9, 9, 9, 9), 0},
                                  new IconView(icon, 20, rgba(GallerySheetPalette::iconColor)));
    tile->setFixedSize(42, 42);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new AppText(title, AppTypography::sora(20, 800).withColor(rgba(GallerySheetPalette::text)));
    m_title->setObjectName(QStringLiteral("gallerySheetTitle"));
    m_title->setWordWrap(true);
    m_subtitle = new AppText(
        subtitle, AppTypography::sora(12, 500).withColor(rgba(GallerySheetPalette::textSecondary)));
    m_subtitle->setObjectName(QStringLiteral("gallerySheetSubtitle"));
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
}

void GallerySheetHeader::setTexts(const QString& title, const QString& subtitle) {
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

QString GallerySheetHeader::title() const {
    return m_title->text();
}

QString GallerySheetHeader::subtitle() const {
    return m_subtitle->text();
}

// --- file info card --------------------------------------------------------------------------

GalleryFileInfoCard::GalleryFileInfoCard(const QString& filePath, const QString& formatKey, QWidget* parent)
    : QWidget(parent), m_formatKey(formatKey) {
    setObjectName(QStringLiteral("galleryFileInfoCard"));
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The file name is clamped to two lines.
    auto* name = new ClampedText(QFileInfo(filePath).fileName(),
                                 AppTypography::sora(14, 700).withColor(rgba(GallerySheetPalette::text)), 2);
    name->setObjectName(QStringLiteral("galleryFileName"));
    column->addWidget(name);
    m_format = new AppText(QString(),
                           AppTypography::sora(12, 600).withColor(rgba(GallerySheetPalette::textSecondary)));
    m_format->setObjectName(QStringLiteral("galleryFileFormat"));
    column->addWidget(m_format);
    auto* card =
        new NeoContainer({rgba(GallerySheetPalette::infoCard), 14, false, QMargins(14, 12, 14, 12), 3}, body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    m_nameText = name;
    // The format line is filled here and again on each language change, since its text is
    // localised around the format key.
    retranslate();
}

QString GalleryFileInfoCard::fileNameText() const {
    return m_nameText->text();
}

QString GalleryFileInfoCard::formatText() const {
    return m_format->text();
}

void GalleryFileInfoCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void GalleryFileInfoCard::retranslate() {
    m_format->setText(AppLocalizations::of(this).galleryCurrentFormat(m_formatKey));
}

// --- press button ----------------------------------------------------------------------------

GalleryPressButton::GalleryPressButton(const Style& style, QWidget* child, QWidget* parent)
    : NeoContainer(style, child, parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// An empty action makes the button inert: no tap animation, the disabled shadow offset, no
// keyboard focus and an arrow cursor. A non-empty one restores all four with the enabled shadow.
void GalleryPressButton::setAction(std::function<void()> action, qreal enabledShadow, qreal disabledShadow) {
    m_action = std::move(action);
    const bool enabled = bool(m_action);
    setAnimateOnTap(enabled);
    setShadowOffset(enabled ? enabledShadow : disabledShadow);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (enabled) {
        setOnTap([this] {
            if (m_action) {
                auto action = m_action;  // the action may replace itself
                action();
            }
        });
    } else {
        setOnTap({});
    }
}

// Runs the action as a key press would and reports whether there was one; the copy keeps the
// function alive if the action replaces it while running.
bool GalleryPressButton::trigger() {
    if (!m_action) {
        return false;
    }
    auto action = m_action;
    action();
    return true;
}

// Return, Enter and Space press the button; without an action they go on to NeoContainer like any
// other key.
void GalleryPressButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (trigger()) {
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    NeoContainer::keyPressEvent(event);
}

void GalleryPressButton::paintEvent(QPaintEvent* event) {
    NeoContainer::paintEvent(event);
    // The keyboard's mark only: a click leaves none.
    if (FocusRing::keyboardFocused(this) && m_action) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(rgba(GallerySheetPalette::focusRing), 2, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal radius = style().borderRadius;
        // The dashed ring sits one pixel outside the face, its corner radius one larger so it
        // follows the rounded corners.
        painter.drawRoundedRect(faceRect().adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

// Repaints so the focus ring appears or goes as focus changes.
void GalleryPressButton::focusInEvent(QFocusEvent* event) {
    NeoContainer::focusInEvent(event);
    update();
}

void GalleryPressButton::focusOutEvent(QFocusEvent* event) {
    NeoContainer::focusOutEvent(event);
    update();
}

// Restyles on every change of the enabled state, which is how setGallerySheetControlEnabled gets
// its disabled colours onto a button.
void GalleryPressButton::changeEvent(QEvent* event) {
    NeoContainer::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        restyle();
    }
}

// --- format chip -----------------------------------------------------------------------------

GalleryFormatChip::GalleryFormatChip(const QString& formatKey, bool selected, bool current,
                                     std::function<void()> onTap, QWidget* parent)
    : GalleryPressButton({rgba(GallerySheetPalette::panel), 12, true, QMargins(14, 9, 14, 9), 3}, nullptr,
                         parent),
      m_formatKey(formatKey),
      m_selected(selected),
      m_current(current) {
    // The object name carries the format key, giving each chip its own name.
    setObjectName(QStringLiteral("galleryFormatChip_") + formatKey);
    m_label = new AppText(QString(), AppTypography::sora(13, 800));
    m_label->setAlignment(Qt::AlignCenter);
    setChild(m_label);
    // The current format's chip gets no action, so it stays inert and unfocusable; its shadow is
    // 0, against 3 for the others.
    setAction(current ? std::function<void()>() : std::move(onTap), 3, 0);
    restyle();
}

QString GalleryFormatChip::labelText() const {
    return m_label->text();
}

// Restyles only on a real change.
void GalleryFormatChip::setSelected(bool selected) {
    if (m_selected != selected) {
        m_selected = selected;
        restyle();
    }
}

void GalleryFormatChip::changeEvent(QEvent* event) {
    GalleryPressButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        restyle();
    }
}

// Sets the label and colours from three states. While disabled, the chip a run took (selected and
// not current) swaps the disabled fill and ink so it still stands out; when enabled, the current
// chip has its own colours and the rest show the selected or panel fill. The current chip's label
// is localised around its key, so a language change must call this too.
void GalleryFormatChip::restyle() {
    m_label->setText(m_current ? AppLocalizations::of(this).galleryCurrentFormatChip(m_formatKey)
                               : m_formatKey);
    QColor fill;
    QColor ink;
    if (!isEnabled()) {
        // While a run has the chips off: the disabled colours, swapped on the format it took.
        const ControlTheme tokens = gallerySheetControls();
        const bool taken = m_selected && !m_current;
        fill = taken ? tokens.disabledInk : tokens.disabledFill;
        ink = taken ? tokens.disabledFill : tokens.disabledInk;
    } else if (m_current) {
        fill = rgba(GallerySheetPalette::chipCurrentFill);
        ink = rgba(GallerySheetPalette::chipCurrentText);
    } else {
        fill = rgba(m_selected ? GallerySheetPalette::chipSelected : GallerySheetPalette::panel);
        ink = rgba(GallerySheetPalette::text);
    }
    setColor(fill);
    m_label->setTextStyle(AppTypography::sora(13, 800).withColor(ink));
}

// --- edge label ------------------------------------------------------------------------------

GalleryCompressionEdgeLabel::GalleryCompressionEdgeLabel(const QString& label, bool alignEnd, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TextStyle style = AppTypography::sora(11, 700).withColor(rgba(GallerySheetPalette::edgeLabel));
    style.letterSpacing = 1.1;
    m_text = new AppText(label, style);
    // Leading and trailing follow the layout direction, so an end label sits on the side opposite
    // a start label.
    m_text->setLogicalAlignment((alignEnd ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    m_text->setMinimumWidth(0);
    layout->addWidget(m_text);
    // With its width ignored and a minimum width of 0, a long label is cut rather than widening
    // the row that holds both labels.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void GalleryCompressionEdgeLabel::setLabel(const QString& label) {
    m_text->setText(label);
}

QString GalleryCompressionEdgeLabel::label() const {
    return m_text->text();
}

// --- sheet button ----------------------------------------------------------------------------

GallerySheetButton::GallerySheetButton(const QString& label, const QColor& background,
                                       const QColor& foreground, int labelWeight, QWidget* parent)
    : GalleryPressButton({background, 12, true, QMargins(12, 14, 12, 14), 3}, nullptr, parent),
      m_background(background),
      m_foreground(foreground) {
    // The row is stretch, spinner, icon, label, stretch, so whatever is visible stays centred
    // together.
    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // The spinner takes the foreground colour until setSpinnerColor changes it.
    m_spinnerColor = foreground;
    m_spinner = new CircularProgress(18, 2.4, foreground);
    m_spinner->setFixedSize(18, 18);
    m_spinner->hide();
    row->addWidget(m_spinner);
    // Glyph 0 means no icon; refresh keeps it hidden until setIcon gives a glyph.
    m_icon = new IconView(0, 18, foreground);
    m_icon->hide();
    row->addWidget(m_icon);
    m_label = new AppText(label, AppTypography::sora(13, labelWeight).withColor(foreground));
    // Centred with its icon; a label too long for the button gives way instead of widening it.
    m_label->setMinimumWidth(1);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_label->setAlignment(Qt::AlignCenter);
    row->addWidget(m_label);
    row->addStretch(1);
    setChild(body);
    // A new button starts with no action, so it is inert until setOnPressed hands it one.
    setAction({}, 3, 1);
}

void GallerySheetButton::setLabel(const QString& label) {
    m_label->setText(label);
    refresh();
}

QString GallerySheetButton::label() const {
    return m_label->text();
}

// Every sheet button uses shadow 3 with an action and 1 without.
void GallerySheetButton::setOnPressed(std::function<void()> action) {
    setAction(std::move(action), 3, 1);
}

void GallerySheetButton::setLoading(bool loading) {
    m_loading = loading;
    refresh();
}

void GallerySheetButton::setSpinnerColor(const QColor& color) {
    m_spinnerColor = color;
    m_spinner->setColor(color);
}

void GallerySheetButton::setIcon(char16_t icon) {
    m_icon->setGlyph(icon);
    refresh();
}

// The icon shows only with a glyph and when not loading; the spinner shows only when loading; the
// label hides only when loading with the spinner set to replace it.
void GallerySheetButton::refresh() {
    m_icon->setVisible(m_icon->glyph() != 0 && !m_loading);
    m_spinner->setVisible(m_loading);
    m_label->setVisible(!(m_loading && m_spinnerReplacesLabel));
}

void GallerySheetButton::restyle() {
    // Off while a run goes (Cancel): the disabled colours, whose label still reads.
    const ControlTheme tokens = gallerySheetControls();
    const bool enabled = isEnabled();
    const QColor ink = enabled ? m_foreground : tokens.disabledInk;
    setColor(enabled ? m_background : tokens.disabledFill);
    // Only the colour of the label's style changes, so its weight stays as built.
    m_label->setTextStyle(m_label->textStyle().withColor(ink));
    m_icon->setColor(ink);
}

// --- slider ----------------------------------------------------------------------------------

namespace {
constexpr qreal kThumbRadius = 9;
constexpr qreal kTrackHeight = 6;
// The focus ring around a thumb, and how far the track stays from the sides so that the ring
// of a thumb at either end is drawn whole (its pen is 2 wide).
constexpr qreal kFocusRingRadius = kThumbRadius + 3;
// With a thumb radius of 9 the ring radius is 12 and the track sits 14 pixels in from each side.
constexpr qreal kTrackInset = kFocusRingRadius + 2;
}  // namespace

GallerySlider::GallerySlider(bool range, const QColor& accent, QWidget* parent)
    : QWidget(parent), m_range(range), m_accent(accent), m_focusThumb(range ? 0 : 1) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A trim range or a compression level: a scale of the media, 0 at the left in every language.
    DirectionRules::keepMediaScaleLeftToRight(this);
}

// The floor of 1e-9 keeps xOf from dividing by zero; both values are clamped again so that 0 ≤
// start ≤ end ≤ maximum still holds.
void GallerySlider::setMaximum(double maximum) {
    m_maximum = std::max(maximum, 1e-9);
    m_start = std::clamp(m_start, 0.0, m_maximum);
    m_end = std::clamp(m_end, m_start, m_maximum);
    update();
}

// Sets the value without emitting changed, unlike a drag or a key.
void GallerySlider::setValue(double value) {
    m_end = std::clamp(value, 0.0, m_maximum);
    update();
}

// The end is clamped to no less than the start, so a reversed pair collapses: with maximum 10,
// setRange(6, 4) gives 6 and 6.
void GallerySlider::setRange(double start, double end) {
    m_start = std::clamp(start, 0.0, m_maximum);
    m_end = std::clamp(end, m_start, m_maximum);
    update();
}

double GallerySlider::xOf(double value) const {
    const double left = kTrackInset;
    const double span = std::max(1.0, width() - 2 * left);
    return left + span * (value / m_maximum);
}

// The inverse of xOf, clamped so a press beyond either end of the track gives 0 or the maximum.
double GallerySlider::valueAt(double x) const {
    const double left = kTrackInset;
    const double span = std::max(1.0, width() - 2 * left);
    return std::clamp((x - left) / span, 0.0, 1.0) * m_maximum;
}

QPointF GallerySlider::thumbCentre(int thumb) const {
    return {xOf(m_range && thumb == 0 ? m_start : m_end), height() / 2.0};
}

// In a range the start cannot pass the end nor the end the start; every call emits changed, from
// mouse and keys alike.
void GallerySlider::moveThumb(int thumb, double value) {
    value = std::clamp(value, 0.0, m_maximum);
    if (m_range && thumb == 0) {
        m_start = std::min(value, m_end);
    } else if (m_range) {
        m_end = std::max(value, m_start);
    } else {
        m_end = value;
    }
    update();
    Q_EMIT changed();
}

// Draws the whole track, then the filled part from the start (range) or 0 up to the end value,
// then the thumbs; a disabled slider uses the theme's disabled fill and ink.
void GallerySlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal cy = height() / 2.0;
    const ControlTheme tokens = gallerySheetControls();
    const bool enabled = isEnabled();
    const QColor accent = enabled ? m_accent : tokens.disabledInk;
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? tokens.track : tokens.disabledFill);
    painter.drawRoundedRect(QRectF(xOf(0), cy - kTrackHeight / 2, xOf(m_maximum) - xOf(0), kTrackHeight),
                            kTrackHeight / 2, kTrackHeight / 2);
    const qreal from = m_range ? xOf(m_start) : xOf(0);
    painter.setBrush(accent);
    painter.drawRoundedRect(QRectF(from, cy - kTrackHeight / 2, xOf(m_end) - from, kTrackHeight),
                            kTrackHeight / 2, kTrackHeight / 2);
    auto thumb = [&](double value, bool focused) {
        const QPointF centre(xOf(value), cy);
        // The keyboard's mark only: a click or a drag leaves none.
        if (focused && FocusRing::keyboardFocused(this)) {
            painter.setPen(QPen(rgba(GallerySheetPalette::focusRing), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, kFocusRingRadius, kFocusRingRadius);
        }
        painter.setPen(QPen(rgba(AppPalette::black), 2));
        painter.setBrush(accent);
        painter.drawEllipse(centre, kThumbRadius - 1, kThumbRadius - 1);
    };
    if (m_range) {
        thumb(m_start, m_focusThumb == 0);
    }
    // A single slider's one thumb is always the focused one.
    thumb(m_end, !m_range || m_focusThumb == 1);
}

// Picks the thumb nearer the press and jumps it there. With the start at x 50 and the end at x
// 150, a press at 90 is 40 from the start and 60 from the end, so the start moves. When both
// thumbs sit at one spot, a press left of it takes the start and any other the end, so the pair
// can be pulled apart either way.
void GallerySlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const double x = event->position().x();
    const double value = valueAt(x);
    if (m_range) {
        m_dragging = std::abs(x - xOf(m_start)) < std::abs(x - xOf(m_end)) ||
                             (xOf(m_start) == xOf(m_end) && x < xOf(m_start))
                         ? 0
                         : 1;
    } else {
        m_dragging = 1;
    }
    // The pressed thumb also becomes the one the keys move.
    m_focusThumb = m_dragging;
    moveThumb(m_dragging, value);
}

void GallerySlider::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging >= 0) {
        moveThumb(m_dragging, valueAt(event->position().x()));
    }
}

// Any release ends the drag; later moves do nothing until the next left press.
void GallerySlider::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = -1;
}

// Arrow steps are 1% of the maximum and Page keys 10%; Home and End jump to the ends. Left and
// Down lower the value in every language, since the scale stays left to right. moveThumb clamps,
// so stepping past an end stops there; other keys go to QWidget.
void GallerySlider::keyPressEvent(QKeyEvent* event) {
    const int thumb = m_range ? m_focusThumb : 1;
    const double current = thumb == 0 ? m_start : m_end;
    const double step = m_maximum / 100.0;
    double next = current;
    switch (event->key()) {
        case Qt::Key_Right:
            next = current + step;
            break;
        case Qt::Key_Left:
            next = current - step;
            break;
        case Qt::Key_Up:
            next = current + step;
            break;
        case Qt::Key_Down:
            next = current - step;
            break;
        case Qt::Key_PageUp:
            next = current + step * 10;
            break;
        case Qt::Key_PageDown:
            next = current - step * 10;
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = m_maximum;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    moveThumb(thumb, next);
    event->accept();
}

bool GallerySlider::focusNextPart(bool forward) {
    // Tab walks from the start thumb to the end thumb before it leaves a range slider.
    if (!m_range || !hasFocus() || m_focusThumb == (forward ? 1 : 0)) {
        // Returning false lets focus leave as usual: for a single slider, when not focused, or
        // from the thumb that Tab's direction would leave past.
        return false;
    }
    m_focusThumb = forward ? 1 : 0;
    update();
    return true;
}

// Qt calls this on Tab and Shift+Tab, so a range slider moves between its thumbs before focus
// leaves it.
bool GallerySlider::focusNextPrevChild(bool next) {
    return focusNextPart(next) || QWidget::focusNextPrevChild(next);
}

void GallerySlider::focusInEvent(QFocusEvent* event) {
    // Tab enters at the start thumb, Shift+Tab at the end thumb. Any other return of the focus
    // (the window activated again, a popup or sheet closed) keeps the thumb the user had.
    if (m_range && event->reason() == Qt::TabFocusReason) {
        m_focusThumb = 0;
    } else if (m_range && event->reason() == Qt::BacktabFocusReason) {
        m_focusThumb = 1;
    }
    QWidget::focusInEvent(event);
    // Repaints so the focus ring shows on the thumb that now has focus.
    update();
}

void GallerySlider::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A disabled slider also leaves the Tab order, and rejoins it when enabled again.
        setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
        update();
    }
}
