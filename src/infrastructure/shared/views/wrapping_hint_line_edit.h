#pragma once

#include <QColor>
#include <QLineEdit>

// A line edit whose placeholder is never cut: where the hint does not fit on one line it wraps
// onto more (between words, inside a word only when one word alone is too long), and the field
// grows to hold them, with or without text, so typing never changes its height: the height is
// that of the hint at the empty field's width, kept while there is text (when a clear button
// beside it takes some of its width). The hint is drawn in the palette's placeholder colour, read whenever
// the palette changes (the field keeps its own placeholder drawing out of sight). While empty, the hint and
// the caret stand at the reading start (DirectionRules::followReadingSide).
class WrappingHintLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit WrappingHintLineEdit(QWidget* parent = nullptr);

    QColor hintColor() const { return m_hintColor; }
    // The box the hint is laid out in, and the number of lines it takes there now.
    QRect hintRect() const;
    int hintLineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height the hint's lines take at `textWidth`.
    int hintHeight(int textWidth) const;
    int heightFor(int width) const;
    QRect textArea(const QRect& bounds) const;
    void refreshHeight();

    QColor m_hintColor;
    QString m_measuredHint;
    bool m_adjustingPalette = false;
    int m_neededHeight = 0;
    bool m_heightStale = false;
};
