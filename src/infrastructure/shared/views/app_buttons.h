#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "infrastructure/shared/theme/app_theme.h"

class QLineEdit;

// The stock buttons of the theme (elevated, text, outlined), painted from its ButtonTheme.
// A colour given here replaces the theme's foreground.
class AppButton : public QWidget {
    Q_OBJECT
public:
    enum class Variant { Elevated, Text, Outlined };

    AppButton(const QString& label, Variant variant, std::function<void()> onPressed,
              QWidget* parent = nullptr, const QColor& foreground = QColor());

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    // The colour given at construction; invalid when the theme's foreground is drawn.
    QColor foreground() const { return m_foreground; }
    // The button's look from the theme at its place.
    ButtonTheme buttonTheme() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void activate();

    QString m_label;
    Variant m_variant;
    std::function<void()> m_onPressed;
    QColor m_foreground;
    bool m_hover = false;
    bool m_down = false;
};

// Gives a line edit the theme's input look: its font, inset, no frame and the hint colour.
class AppInputStyle {
public:
    static void apply(QLineEdit* field, const TextStyle& textStyle);
};
