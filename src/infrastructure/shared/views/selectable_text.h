#pragma once

#include <QTextEdit>

#include "infrastructure/shared/theme/text_style.h"
#include "infrastructure/shared/views/app_text.h"

// Plain text in a text style that the user can select and copy (with the mouse, the keys and
// the standard copy menu), for values such as a folder path. It wraps at word boundaries and,
// where a word is longer than the line (a path has no spaces), anywhere inside it, so it never
// needs more width than its column gives: a selectable label wraps only between words and
// would push its column wider than the window. Its colour follows the theme at its place like
// AppText's; it leads on the layout direction's start side; it paints no background.
class SelectableText : public QTextEdit {
    Q_OBJECT
public:
    SelectableText(const QString& text, const TextStyle& style, QWidget* parent = nullptr,
                   AppText::Tone tone = AppText::Tone::Primary);

    void setText(const QString& text);
    QString text() const { return toPlainText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The text never scrolls: the wheel belongs to the view it sits in.
    void wheelEvent(QWheelEvent* event) override;

private:
    void restyle();
    void applyDirection();

    TextStyle m_style;
    AppText::Tone m_tone;
    bool m_restyling = false;
};
