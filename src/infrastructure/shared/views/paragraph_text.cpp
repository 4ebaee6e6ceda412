/*
 * Renders plain text as one HTML paragraph: each setter stores its part and calls render, which
 * rebuilds the font, colour and markup from the stored text and style.
 */
#include "infrastructure/shared/views/paragraph_text.h"

#include <QPalette>
#include <cmath>

ParagraphText::ParagraphText(const QString& text, const TextStyle& style, QWidget* parent)
    : QLabel(parent), m_text(text), m_style(style) {
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
    render();
}

void ParagraphText::setParagraph(const QString& text) {
    m_text = text;
    render();
}

void ParagraphText::setTextStyle(const TextStyle& style) {
    m_style = style;
    render();
}

void ParagraphText::render() {
    setFont(m_style.font());
    QString css;
    if (m_style.height) {
        // A height of 1.5 becomes "line-height:150%;", rounded to a whole percent.
        css += QStringLiteral("line-height:%1%;").arg(int(std::lround(*m_style.height * 100)));
    }
    if (m_style.color) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, *m_style.color);
        setPalette(p);
    }
    // Escaping comes first so the text is never read as markup; only then do newlines become real
    // line breaks.
    QString escaped = m_text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setText(QStringLiteral("<p style=\"margin:0;%1\">%2</p>").arg(css, escaped));
}
