#pragma once

#include <QPointer>
#include <QWidget>

// Holds one view at most `maxWidth` wide, centred at the top and as tall as the box.
class MaxWidthBox : public QWidget {
    Q_OBJECT
public:
    MaxWidthBox(QWidget* child, int maxWidth, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_child;
    int m_maxWidth;
};
