#pragma once

#include <QLabel>

#include "infrastructure/shared/theme/text_style.h"

// A wrapping paragraph of plain text in a text style, with the style's line height (a
// multiple of the size) honoured. The text is never read as markup.
class ParagraphText : public QLabel {
    Q_OBJECT
public:
    ParagraphText(const QString& text, const TextStyle& style, QWidget* parent = nullptr);

    void setParagraph(const QString& text);
    QString paragraph() const { return m_text; }
    void setTextStyle(const TextStyle& style);
    const TextStyle& textStyle() const { return m_style; }

private:
    void render();

    QString m_text;
    TextStyle m_style;
};
