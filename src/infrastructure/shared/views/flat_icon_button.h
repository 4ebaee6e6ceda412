#pragma once

#include <QWidget>
#include <functional>

class IconView;

// A bare icon that acts on a click released inside it (a field's clear cross, a remove mark).
class FlatIconButton : public QWidget {
public:
    FlatIconButton(IconView* icon, int padding, std::function<void()> onPressed, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onPressed;
};

// The rounded coral square with a white bin at the top of a delete confirmation.
class DeleteBadge : public QWidget {
public:
    DeleteBadge(int side, qreal iconSize, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};
