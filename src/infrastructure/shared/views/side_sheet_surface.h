#pragma once

#include <QWidget>

// The background of the home screen's side sheets: the theme's sheet colour with the two
// left corners rounded (the right edge lies on the window's edge).
class SideSheetSurface : public QWidget {
    Q_OBJECT
public:
    explicit SideSheetSurface(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
