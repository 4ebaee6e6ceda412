/*
 * Implements a text widget that wraps its string and shows at most maxLines lines (at least 1),
 * cutting the last one with an ellipsis. wrapped breaks the text at a width and linesFor applies
 * the limit. heightForWidth and sizeHint size the widget from those lines, and paintEvent draws
 * visibleLines in line boxes of the style's line height, aligned to the start of the layout
 * direction.
 */
#include "infrastructure/shared/views/clamped_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "infrastructure/shared/theme/app_theme_context_x.h"

ClampedText::ClampedText(const QString& text, const TextStyle& style, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_style(style), m_maxLines(std::max(1, maxLines)) {
    setFont(m_style.font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    // Height-for-width lets layouts ask for the height that a given width needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString& text) {
    // The same text skips relayout and repaint.
    if (text == m_text) {
        return;
    }
    m_text = text;
    updateGeometry();
    update();
}

void ClampedText::setTextStyle(const TextStyle& style) {
    m_style = style;
    setFont(m_style.font());
    updateGeometry();
    update();
}

int ClampedText::lineHeightPx() const {
    // The height is rounded up so lines never overlap: 20.4 becomes 21.
    return int(std::ceil(m_style.lineHeight()));
}

QStringList ClampedText::wrapped(int width) const {
    QStringList lines;
    QString text = m_text;
    // QTextLayout breaks at line separators but not at plain newlines, so each newline is turned
    // into one.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, m_style.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of at least 1 keeps layout going even for a zero or negative width.
        line.setLineWidth(std::max(1, width));
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

int ClampedText::linesThatFit() const {
    // Counts the whole lines the current height holds, kept between 1 and the limit: a height of
    // 50 with lines of 21 gives 2.
    return std::clamp(height() / std::max(1, lineHeightPx()), 1, m_maxLines);
}

QStringList ClampedText::linesFor(int width, int maxLines) const {
    QStringList lines = wrapped(width);
    if (lines.size() <= maxLines) {
        return lines;
    }
    // The last shown line takes the rest of the text and is cut with an ellipsis.
    QString rest = lines.mid(maxLines - 1).join(QString());
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    const QFontMetricsF metrics(m_style.font());
    QString last = metrics.elidedText(rest.trimmed(), Qt::ElideRight, std::max(1, width));
    // When the joined rest fits the width, elidedText adds no ellipsis, so one is appended to show
    // that text was dropped.
    if (!last.endsWith(QChar(0x2026))) {
        last += QChar(0x2026);
    }
    lines = lines.mid(0, maxLines - 1);
    lines.append(last);
    return lines;
}

bool ClampedText::isClamped() const {
    // Compares the full wrap at the current width with the lines the current height can hold.
    return wrapped(width()).size() > linesThatFit();
}

int ClampedText::heightForWidth(int width) const {
    // Even empty text keeps one line of height.
    const int count = std::max<int>(1, int(linesFor(width, m_maxLines).size()));
    return count * lineHeightPx();
}

QSize ClampedText::sizeHint() const {
    const QFontMetricsF metrics(m_style.font());
    // The natural width is the single-line advance of the whole text.
    const int natural = int(std::ceil(metrics.horizontalAdvance(m_text)));
    return QSize(natural, heightForWidth(natural));
}

QSize ClampedText::minimumSizeHint() const {
    return QSize(0, lineHeightPx());
}

void ClampedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(m_style.font());
    painter.setPen(m_style.colorOr(AppThemeContextX::surfaces(this).textPrimary));
    const QFontMetricsF metrics(m_style.font());
    const int lineHeight = lineHeightPx();
    // The glyphs sit in the middle of each line's box, as the style's line height asks.
    const qreal lead = (lineHeight - metrics.height()) / 2.0;
    const Qt::Alignment align =
        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    int y = 0;
    for (const QString& line : visibleLines()) {
        const QRectF box(0, y + lead, width(), metrics.height());
        painter.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

void ClampedText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::PaletteChange) {
        // Alignment depends on the direction and the colour is read at paint time, so a repaint is
        // enough.
        update();
    }
}
