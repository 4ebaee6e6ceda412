#pragma once

#include <QWidget>

#include "infrastructure/shared/theme/text_style.h"

// Plain text that wraps onto at most `maxLines` lines of the style's line height (fewer when
// its height holds fewer, but always one); text that needs more ends its last line with an
// ellipsis. Never read as markup. Follows the layout direction for its alignment.
class ClampedText : public QWidget {
    Q_OBJECT
public:
    ClampedText(const QString& text, const TextStyle& style, int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextStyle(const TextStyle& style);
    // The lines as drawn at the current width (the last one elided when cut).
    QStringList visibleLines() const { return linesFor(width(), linesThatFit()); }
    bool isClamped() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesFor(int width, int maxLines) const;
    int linesThatFit() const;
    // Every wrapped line at `width`, unclamped.
    QStringList wrapped(int width) const;
    int lineHeightPx() const;

    QString m_text;
    TextStyle m_style;
    int m_maxLines;
};
