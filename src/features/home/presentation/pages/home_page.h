#pragma once

#include <QWidget>

// The home screen, the page of the routes "/" and "/home". For now a plain page in the
// theme's background colour; the desktop frame (sidebar, header, content) grows in here.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
