/*
 * A single-line text field for the gallery sheets that draws its own rounded frame, hint and teal
 * blinking caret around `QLineEdit`'s text. The constructor hides Qt's caret, fill and
 * placeholder, so the base class paints only the text and selection. `paintEvent` draws the frame
 * underneath, lets `QLineEdit` paint, then adds the hint and the caret on top. A timer flips the
 * caret phase, and every cursor move, edit or focus gain restarts it so the caret shows solid
 * right after each change.
 */
#include "features/gallery/presentation/widgets/gallery_sheet_text_field.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include "features/gallery/presentation/widgets/gallery_media_action_sheet_widgets.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/theme/gallery_sheet_palette.h"
#include "infrastructure/shared/views/direction_rules.h"

namespace {
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

constexpr qreal kBorder = 2;
constexpr qreal kRadius = 14;
// The border and the 12 pixels inside it.
constexpr int kTextInset = 14;

// Qt draws its cursor in the text colour; the field draws its own in teal instead.
class NoCursorStyle : public QProxyStyle {
public:
    // A caret width of 0 keeps Qt from painting its caret; every other metric comes from the base
    // style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth) {
            return 0;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
}  // namespace

GallerySheetTextField::GallerySheetTextField(QWidget* parent) : QLineEdit(parent) {
    auto* style = new NoCursorStyle();
    // `setStyle` does not take ownership, so parenting the style to the field deletes it with the
    // field.
    style->setParent(this);
    setStyle(style);
    setFrame(false);
    setFont(AppTypography::sora(14, 600).font());
    setTextMargins(kTextInset, 0, kTextInset, 0);
    QPalette colours = palette();
    // The fill and the hint are drawn here: the panel Qt draws stays see-through.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, rgba(GallerySheetPalette::text));
    // While a run has it off, the text takes the disabled ink on the disabled fill.
    colours.setColor(QPalette::Disabled, QPalette::Text, gallerySheetControls().disabledInk);
    colours.setColor(QPalette::PlaceholderText, Qt::transparent);
    colours.setColor(QPalette::Highlight, rgba(GallerySheetPalette::fieldCursor));
    colours.setColor(QPalette::HighlightedText, rgba(AppPalette::black));
    setPalette(colours);
    // Each toggle takes half the flash time, so a flash time of 1000 ms gives 500 ms on and 500 ms
    // off. A flash time of 0 or less gives interval 0: the timer never starts and the caret stays
    // solid.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    m_blink.setInterval(flash > 0 ? flash / 2 : 0);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_cursorPhase = !m_cursorPhase;
        update();
    });
    DirectionRules::followReadingSide(this);
    connect(this, &QLineEdit::cursorPositionChanged, this, &GallerySheetTextField::restartBlink);
    connect(this, &QLineEdit::textChanged, this, &GallerySheetTextField::restartBlink);
}

QFont GallerySheetTextField::hintFont() const {
    return AppTypography::sora(13).font();
}

bool GallerySheetTextField::isCursorShown() const {
    // The caret is hidden during the off phase and whenever the field cannot be typed in.
    return hasFocus() && isEnabled() && !isReadOnly() && m_cursorPhase;
}

void GallerySheetTextField::restartBlink() {
    m_cursorPhase = true;
    // Starting the timer again resets its countdown, so the next toggle comes a full interval
    // after the edit.
    if (hasFocus() && m_blink.interval() > 0) {
        m_blink.start();
    }
    update();
}

void GallerySheetTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    restartBlink();
}

void GallerySheetTextField::focusOutEvent(QFocusEvent* event) {
    m_blink.stop();
    QLineEdit::focusOutEvent(event);
    update();
}

void GallerySheetTextField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // The fill, border and hint colours depend on `isEnabled()`, so the field must repaint when
    // that changes.
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

void GallerySheetTextField::paintEvent(QPaintEvent* event) {
    {
        // This painter ends with the block, before `QLineEdit::paintEvent` opens its own, because
        // a widget allows only one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting by half the border keeps the 2-pixel stroke inside the widget: on 200 x 40 the
        // path runs from 1,1 to 199,39.
        const qreal half = kBorder / 2;
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
        const ControlTheme tokens = gallerySheetControls();
        const bool enabled = isEnabled();
        painter.fillPath(frame, enabled ? rgba(GallerySheetPalette::fieldFill) : tokens.disabledFill);
        painter.strokePath(frame, QPen(enabled ? rgba(AppPalette::black) : tokens.disabledInk, kBorder));
    }
    QLineEdit::paintEvent(event);

    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The same text area `QLineEdit` lays its text in, less the 14-pixel margins.
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    if (text().isEmpty() && !placeholderText().isEmpty()) {
        // The hint in its own, smaller font, where Qt would have put it.
        const QFont font = hintFont();
        const QFontMetrics metrics(font);
        // The hint is elided with an ellipsis when it is wider than the line.
        const QRect line = contents.adjusted(2, 0, -2, 0);
        painter.setFont(font);
        painter.setPen(isEnabled() ? rgba(GallerySheetPalette::hint) : gallerySheetControls().disabledInk);
        // At the reading start, where the empty field's caret stands too.
        const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // `AlignAbsolute` keeps the chosen side from being mirrored a second time in right-to-left
        // layouts.
        painter.drawText(line, Qt::AlignAbsolute | side | Qt::AlignVCenter,
                         metrics.elidedText(placeholderText(), Qt::ElideRight, line.width()));
    }
    if (isCursorShown()) {
        // cursorRect() reaches 5 pixels before the cursor's place.
        const QRect at = cursorRect();
        const QFontMetrics metrics(font());
        const int height = metrics.height();
        // The caret is centred in the contents: height 36 and a line of 20 give top =
        // contents.top() + 17 / 2 = contents.top() + 8.
        const int top = contents.top() + (contents.height() - height + 1) / 2;
        painter.fillRect(QRect(at.left() + 5, top, kCursorWidth, height),
                         rgba(GallerySheetPalette::fieldCursor));
    }
}
