#pragma once

#include <QColor>
#include <QLineEdit>
#include <QTimer>

// The one-line text field of the gallery sheets: a light fill inside a black 2-pixel border
// rounded by 14, the text in Sora 600 at 14, the hint (the placeholder text) in Sora at 13 and
// a 2-pixel cursor in the sheets' teal that blinks at the platform's pace.
class GallerySheetTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit GallerySheetTextField(QWidget* parent = nullptr);

    QFont hintFont() const;
    // Whether the cursor is drawn now (focused, editable, in the visible phase of its blink).
    bool isCursorShown() const;

    static constexpr int kCursorWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Shows the cursor at once and starts its blink afresh (after each edit or move).
    void restartBlink();

    QTimer m_blink;
    bool m_cursorPhase = true;
};
