#pragma once

#include <QColor>
#include <QWidget>

class AnimationController;

// The spinning arc of the progress indicator (indeterminate). An invalid colour draws in the
// theme's progress colour.
class CircularProgress : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgress(int diameter = 36, qreal strokeWidth = 4, const QColor& color = QColor(),
                              QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    qreal m_stroke;
    QColor m_color;
    AnimationController* m_spin = nullptr;
};
