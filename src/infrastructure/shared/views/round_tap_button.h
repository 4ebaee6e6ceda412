#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

// A spot over a picture that answers a click (press and release inside it): with a fill, a
// disc of that colour behind its child, else see-through. The child is laid out with `padding`
// on every side and lets the clicks through.
class RoundTapButton : public QWidget {
public:
    explicit RoundTapButton(QWidget* parent = nullptr, QColor fill = QColor());

    // Sets the one child (an icon), with `padding` around it.
    void setChild(QWidget* child, int padding);
    void setFill(const QColor& fill);

    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_fill;
};
