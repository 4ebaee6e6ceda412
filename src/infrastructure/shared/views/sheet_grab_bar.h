#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

// The 40 x 4 rounded grab bar at the top of a side sheet. Without a fixed colour it takes the
// theme's border colour when it paints, so it follows a theme change while the sheet is open.
class SheetGrabBar : public QWidget {
public:
    explicit SheetGrabBar(QWidget* parent = nullptr, std::optional<QRgb> fixedColor = std::nullopt);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QRgb> m_fixedColor;
};
