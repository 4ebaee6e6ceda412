#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

// The kit's dropdown. The closed box and the open list are drawn with the theme's control
// colours (readable current and hovered rows in both themes), in the application's type, and
// in the reading direction: the value at the start of the box and the arrow at its end, the
// list's rows aligned the same way. The focus ring shows only while the keyboard is in use.
//
// The open list may lie over the box (the current row on it, or shifted to fit the screen), so
// another row can lie where the box is. A press goes to what is drawn where it lands: a row
// (over the box too) lights under the pointer and is picked by a click; the box's face that
// the list leaves uncovered closes the list and keeps the value. The click that opened the
// list, held and let go over a row drawn on the box, picks nothing and leaves the list open.
class AppDropdown : public QComboBox {
    Q_OBJECT
public:
    explicit AppDropdown(QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kHeight = 44;
    static constexpr qreal kRadius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the box shows on the screen while its list is open (empty while closed).
    QRect m_boxOnScreen;
    // A row of the open list was pressed since it opened: the next release picks.
    bool m_rowPressed = false;

    // Gives the open list the theme's colours, this box's font and its direction.
    void restyleList();
};

// The open list's rows: the current value's row, the row under the pointer (or reached with
// the arrow keys) and the others, each in its colours, the text on the reading side.
class AppDropdownItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AppDropdownItemDelegate(AppDropdown* dropdown);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kRowHeight = 40;

private:
    AppDropdown* m_dropdown;
};
