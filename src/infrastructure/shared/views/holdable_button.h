#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class HapticFeedback;
class IconView;

// A 30 x 30 button that fires its action at the press and keeps firing while held: once at
// once, then after 400 ms every 80 ms (0, 480, 560, ... ms, a fixed beat from the press however
// long the action takes) until the release. Releasing, the pointer leaving the button, losing
// the focus, hiding or destroying the button stops it. Each firing gives
// a selection click. Space or Enter held on the focused button acts like a held pointer.
//
// The delays run on the motion clock (Motion::after), so a test can move time by hand.
// The button never checks whether its action still makes sense: the caller clamps.
class HoldableButton : public QWidget {
    Q_OBJECT
public:
    struct Decoration {
        QColor color;
        QColor borderColor;  // invalid: no border
        qreal borderWidth = 1;
        qreal radius = 8;
    };

    HoldableButton(IconView* icon, std::function<void()> onPressed, Decoration decoration,
                   HapticFeedback* haptics = nullptr, QWidget* parent = nullptr);
    ~HoldableButton() override;

    void setOnPressed(std::function<void()> onPressed) { m_onPressed = std::move(onPressed); }
    void setDecoration(const Decoration& decoration);
    const Decoration& decoration() const { return m_decoration; }
    IconView* icon() const { return m_icon; }

    // A press: stops an earlier one, fires once and arms the hold delay.
    void startHolding();
    // Ends the press; safe at any time.
    void stopHolding();
    bool isHolding() const { return bool(m_holdContext); }

    static constexpr int kSide = 30;
    static constexpr int kHoldDelayMs = 400;
    static constexpr int kRepeatMs = 80;

    QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fire();
    // Arms the firing of repeat `tick` (0: the first, kHoldDelayMs + kRepeatMs after the press).
    void scheduleRepeat(QObject* context, qint64 tick);

    IconView* m_icon;
    std::function<void()> m_onPressed;
    Decoration m_decoration;
    HapticFeedback* m_haptics;
    // Owns the pending delays of the current press; deleting it drops them.
    QPointer<QObject> m_holdContext;
    bool m_keyHeld = false;
    bool m_pointerHeld = false;
    qint64 m_pressedAtMs = 0;
};
