#include "infrastructure/shared/views/wrapping_hint_line_edit.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <cmath>

#include "infrastructure/shared/views/direction_rules.h"

namespace {
// QLineEdit's own inset of the text inside its contents (horizontal, vertical).
constexpr int kTextInsetX = 2;
constexpr int kTextInsetY = 1;

QTextOption hintOption(Qt::LayoutDirection direction, Qt::Alignment alignment) {
    QTextOption option(QStyle::visualAlignment(direction, alignment & Qt::AlignHorizontal_Mask));
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The hint's lines at `width`.
int lineCount(const QString& text, const QFont& font, const QTextOption& option, int width) {
    if (text.isEmpty() || width <= 0) {
        return text.isEmpty() ? 0 : 1;
    }
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}
}  // namespace

WrappingHintLineEdit::WrappingHintLineEdit(QWidget* parent) : QLineEdit(parent) {
    m_hintColor = palette().color(QPalette::PlaceholderText);
    QPalette quiet = palette();
    quiet.setColor(QPalette::PlaceholderText, Qt::transparent);
    m_adjustingPalette = true;
    setPalette(quiet);
    m_adjustingPalette = false;
    connect(this, &QLineEdit::textChanged, this, [this] {
        update();
        if (text().isEmpty() && m_heightStale) {
            // Once whatever showed beside the text (a clear button) has gone again.
            QMetaObject::invokeMethod(this, &WrappingHintLineEdit::refreshHeight, Qt::QueuedConnection);
        }
    });
    DirectionRules::followReadingSide(this);
}

QRect WrappingHintLineEdit::textArea(const QRect& bounds) const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    panel.rect = bounds;
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(textMargins())
        .adjusted(kTextInsetX, kTextInsetY, -kTextInsetX, -kTextInsetY);
}

int WrappingHintLineEdit::hintHeight(int textWidth) const {
    const QFontMetrics metrics(font());
    const int lines = std::max(
        1, lineCount(placeholderText(), font(), hintOption(layoutDirection(), alignment()), textWidth));
    return lines * metrics.lineSpacing() - metrics.leading();
}

int WrappingHintLineEdit::heightFor(int width) const {
    const int base = QLineEdit::sizeHint().height();
    if (placeholderText().isEmpty() || width <= 0) {
        return base;
    }
    // What the hint's lines need beyond one line of text.
    const int textWidth = textArea(QRect(0, 0, width, base)).width();
    const int extra = hintHeight(textWidth) - QFontMetrics(font()).height();
    return base + std::max(0, extra);
}

QRect WrappingHintLineEdit::hintRect() const {
    return textArea(rect());
}

int WrappingHintLineEdit::hintLineCount() const {
    return lineCount(placeholderText(), font(), hintOption(layoutDirection(), alignment()),
                     hintRect().width());
}

QSize WrappingHintLineEdit::sizeHint() const {
    QSize hint = QLineEdit::sizeHint();
    hint.setHeight(std::max(hint.height(), m_neededHeight));
    return hint;
}

QSize WrappingHintLineEdit::minimumSizeHint() const {
    QSize hint = QLineEdit::minimumSizeHint();
    hint.setHeight(std::max(hint.height(), m_neededHeight));
    return hint;
}

void WrappingHintLineEdit::refreshHeight() {
    if (!text().isEmpty() && m_neededHeight > 0) {
        // The height stays that of the hint at the empty field's width while there is text (the
        // field may be narrower then, beside a clear button); measured again once it is empty.
        m_heightStale = true;
        return;
    }
    m_heightStale = false;
    m_measuredHint = placeholderText();
    const int needed = heightFor(width());
    if (needed != m_neededHeight) {
        m_neededHeight = needed;
        updateGeometry();
    }
}

bool WrappingHintLineEdit::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Polish) {
        refreshHeight();
    }
    return QLineEdit::event(event);
}

void WrappingHintLineEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        refreshHeight();
    }
}

void WrappingHintLineEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    switch (event->type()) {
        case QEvent::PaletteChange:
            if (!m_adjustingPalette) {
                // Whoever styles the field sets the placeholder colour; this field draws the hint
                // in it and keeps the stock placeholder (which would be cut) out of sight.
                const QColor color = palette().color(QPalette::PlaceholderText);
                if (color.alpha() > 0) {
                    m_hintColor = color;
                    QPalette quiet = palette();
                    quiet.setColor(QPalette::PlaceholderText, Qt::transparent);
                    m_adjustingPalette = true;
                    setPalette(quiet);
                    m_adjustingPalette = false;
                }
            }
            break;
        case QEvent::FontChange:
        case QEvent::LanguageChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::StyleChange:
            refreshHeight();
            break;
        default:
            break;
    }
}

void WrappingHintLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // A new hint (setPlaceholderText repaints the field) may need another height.
    if (placeholderText() != m_measuredHint && !m_heightStale) {
        refreshHeight();
    }
    // Drawn where the stock placeholder would be, while there is no text.
    if (placeholderText().isEmpty() || !text().isEmpty()) {
        return;
    }
    const QRect area = hintRect();
    const QTextOption option = hintOption(layoutDirection(), alignment());
    const int height = hintHeight(area.width());
    // Centred in the field as one line of text is.
    const QRectF box(area.left(), area.top() + (area.height() - height + 1) / 2, area.width(), height);
    QPainter painter(this);
    painter.setClipRect(area);
    painter.setFont(font());
    painter.setPen(m_hintColor);
    painter.drawText(box, placeholderText(), option);
}
