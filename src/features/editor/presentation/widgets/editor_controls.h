#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class AnimationController;
class AppText;
class CircularProgress;
class IconView;
class NeoContainer;
struct AppSurfaces;

// Small controls of the editors' option cards. Each takes Tab focus and acts on Space/Enter.

// A round icon button of the transport row: `diameter` across, a fill and an optional outline
// (an invalid fill: the theme's card colour with its border as outline).
class EditorRoundButton : public QWidget {
    Q_OBJECT
public:
    EditorRoundButton(char16_t glyph, int diameter, qreal iconSize, const QColor& fill, const QColor& ink,
                      std::function<void()> onPressed, QWidget* parent = nullptr);
    void setGlyph(char16_t glyph);
    char16_t glyph() const;
    // An invalid colour: no outline.
    void setOutline(const QColor& outline) {
        m_outline = outline;
        update();
    }
    void setFill(const QColor& fill) {
        m_fill = fill;
        update();
    }
    void activate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    IconView* m_icon;
    QColor m_fill;
    QColor m_outline;
    std::function<void()> m_onPressed;
    bool m_down = false;
};

// A pill-shaped format chip; the selected look (dark blue, white text, soft shadow) fades in
// over 180 ms.
class EditorFormatChip : public QWidget {
    Q_OBJECT
public:
    EditorFormatChip(const QString& key, std::function<void()> onTap, QWidget* parent = nullptr);
    const QString& key() const { return m_key; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_key;
    std::function<void()> m_onTap;
    bool m_selected = false;
    AnimationController* m_look;
};

// Lays its children out from the reading side, wrapping into further rows (8 apart, rows 10
// apart).
class EditorChipWrap : public QWidget {
public:
    explicit EditorChipWrap(QWidget* parent = nullptr) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void addChip(QWidget* chip);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int arrange(int width, bool apply) const;
    QList<QWidget*> m_chips;
};

// A continuous 0..1 slider without steps, 0 at the left in every language (a scale of the
// media, see direction_rules.h); arrows move it by 0.05, Home/End to the ends.
class EditorSlider : public QWidget {
    Q_OBJECT
public:
    EditorSlider(std::function<void(double)> onChanged, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return m_value; }
    // Where the knob of the current value is drawn.
    QPointF knobCentre() const;
    QSize sizeHint() const override { return QSize(200, 32); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setFromX(double x);
    void change(double value);
    std::function<void(double)> m_onChanged;
    double m_value = 0;
};

// An on/off switch: coral when on, a white knob; a click, Space or Enter flips it and reports
// the new value.
class EditorSwitch : public QWidget {
    Q_OBJECT
public:
    explicit EditorSwitch(bool checked, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    void toggle();
    QSize sizeHint() const override { return {50, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_checked;
    std::function<void(bool)> m_onChanged;
};

// The content of a bottom-bar button: an optional small white spinner and a label.
class EditorActionContent : public QWidget {
public:
    explicit EditorActionContent(QWidget* parent = nullptr);
    void set(const QString& label, bool busy);
    QString label() const;

private:
    CircularProgress* m_spinner;
    AppText* m_label;
};

// A panel filled with one colour of the theme's surfaces at its place; the editors' bottom bar
// (the card colour) also casts a soft shadow upwards at its top edge.
class EditorSurfacePanel : public QWidget {
public:
    EditorSurfacePanel(QColor AppSurfaces::*role, bool shadowAbove, QWidget* parent = nullptr)
        : QWidget(parent), m_role(role), m_shadowAbove(shadowAbove) {}

    static constexpr int kShadowHeight = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor AppSurfaces::*m_role;
    bool m_shadowAbove;
};

// Gives a framed button Tab focus and lets Space/Enter tap it.
void makeKeyboardPressable(NeoContainer* button);
