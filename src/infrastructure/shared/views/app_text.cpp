/*
 * Implements a plain-text QLabel whose font and colour are reapplied from its TextStyle and the
 * theme at its place. This happens on construction, on style or tone changes, on theme changes and
 * when its parent or palette changes. A logical alignment is turned into an absolute one against
 * the widget's layout direction, and that mapping is redone when the direction changes. With a
 * line limit set, heightForWidth and paintEvent lay the text out themselves with QTextLayout, and
 * the last line shown is elided when more text remains.
 */
#include "infrastructure/shared/views/app_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"

AppText::AppText(const QString& text, const TextStyle& style, QWidget* parent, Tone tone)
    : QLabel(parent), m_style(style), m_tone(tone) {
    // The format is set before the text so that markup in it is never interpreted.
    setTextFormat(Qt::PlainText);
    setText(text);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &AppText::restyle);
    restyle();
    applyAlignment();
}

void AppText::setLogicalAlignment(Qt::Alignment alignment) {
    m_logicalAlignment = alignment;
    applyAlignment();
}

void AppText::applyAlignment() {
    Qt::Alignment horizontal = m_logicalAlignment & Qt::AlignHorizontal_Mask;
    const Qt::Alignment vertical = m_logicalAlignment & Qt::AlignVertical_Mask;
    // Only left and right without AlignAbsolute are mapped (leading and trailing are the same
    // flags); centred, justified and absolute alignments pass through. For example, AlignLeft in a
    // right-to-left layout becomes AlignRight.
    if (!(horizontal & Qt::AlignAbsolute) && (horizontal & (Qt::AlignLeft | Qt::AlignRight))) {
        const bool leading = horizontal & Qt::AlignLeft;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // AlignAbsolute stops QLabel from mirroring the side again by the text's own script.
        horizontal = ((leading != rtl) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    }
    m_appliedAlignment = horizontal | vertical;
    setAlignment(m_appliedAlignment);
}

void AppText::setTextStyle(const TextStyle& style) {
    m_style = style;
    restyle();
}

void AppText::setTone(Tone tone) {
    m_tone = tone;
    restyle();
}

void AppText::restyle() {
    // setPalette below sends a PaletteChange, which calls restyle again through changeEvent; the
    // flag cuts that loop short.
    if (m_restyling) {
        return;
    }
    m_restyling = true;
    const AppSurfaces s = AppThemeContextX::surfaces(this);
    setFont(m_style.font());
    // The style's own colour wins; otherwise the tone picks primary or secondary text.
    const QColor color = m_style.colorOr(m_tone == Tone::Primary ? s.textPrimary : s.textSecondary);
    // An unchanged colour skips setPalette, which avoids another PaletteChange and repaint.
    if (palette().color(QPalette::WindowText) != color) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        setPalette(p);
    }
    m_restyling = false;
}

void AppText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new parent or a theme scope above may change the colour in effect here.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) {
        restyle();
    }
    if (event->type() == QEvent::LayoutDirectionChange) {
        // An alignment set through QLabel::setAlignment (a centred caption) is the one to keep.
        if (alignment() != m_appliedAlignment) {
            m_logicalAlignment = alignment();
        }
        applyAlignment();
    }
}

void AppText::setMaxLines(int lines) {
    // A negative limit becomes 0, meaning no limit.
    m_maxLines = std::max(0, lines);
    // Word wrap makes QLabel ask for height by width, which routes sizing through heightForWidth.
    setWordWrap(true);
    updateGeometry();
    update();
}

// Counts lines at this width up to the limit, so the height is lineSpacing times that count (at
// least 1) plus the vertical margins. With a limit of 3 and text needing 5 lines, that is 3 line
// spacings.
int AppText::heightForWidth(int width) const {
    if (m_maxLines <= 0) {
        return QLabel::heightForWidth(width);
    }
    // Counted as paintEvent lays the text out: a long word breaks where it must.
    const QMargins margins = contentsMargins();
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    // Layout stops at the limit, so the text past it is never measured.
    for (QTextLine line = layout.createLine(); line.isValid() && lines < m_maxLines;
         line = layout.createLine()) {
        line.setLineWidth(width - margins.left() - margins.right());
        ++lines;
    }
    layout.endLayout();
    return QFontMetrics(font()).lineSpacing() * std::max(lines, 1) + margins.top() + margins.bottom();
}

void AppText::paintEvent(QPaintEvent* event) {
    if (m_maxLines <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    // Lay the text out ourselves: a label cut off by its height shows half a line, or a word
    // broken off, with nothing to say that more follows.
    const QRect box = contentsRect();
    const QString shown = text();
    const QFontMetricsF metrics(font());
    QTextLayout layout(shown, font());
    // The horizontal alignment positions each line, and the text direction follows the widget so
    // that right-to-left lines flow correctly.
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    QList<QTextLine> lines;
    layout.beginLayout();
    qreal y = 0;
    QString lastLine;
    bool cut = false;
    for (int index = 0;; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += metrics.lineSpacing();
        // On the last allowed line, when text remains past it, everything from this line's start
        // is simplified to single spaces and elided to the box width.
        if (index == m_maxLines - 1) {
            const int start = line.textStart();
            const bool more = start + line.textLength() < shown.size();
            if (more) {
                cut = true;
                lastLine = metrics.elidedText(shown.mid(start).simplified(), Qt::ElideRight, box.width());
            }
            lines.append(line);
            break;
        }
        lines.append(line);
    }
    layout.endLayout();
    // The height of the shown lines places the block for centred or bottom alignment; top
    // alignment keeps the box top.
    const qreal height = lines.size() * metrics.lineSpacing();
    qreal top = box.top();
    if (alignment() & Qt::AlignVCenter) {
        top += (box.height() - height) / 2;
    } else if (alignment() & Qt::AlignBottom) {
        top += box.height() - height;
    }
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.setFont(font());
    for (int i = 0; i < lines.size(); ++i) {
        const QTextLine& line = lines[i];
        // The cut line is drawn as the elided string in place of the layout line.
        if (cut && i == lines.size() - 1) {
            const QRectF rect(box.left(), top + line.y(), box.width(), metrics.lineSpacing());
            painter.drawText(rect, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, lastLine);
        } else {
            line.draw(&painter, QPointF(box.left(), top));
        }
    }
}
