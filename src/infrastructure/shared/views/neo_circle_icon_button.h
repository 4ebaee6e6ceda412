#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <functional>

#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/neo_pressable.h"

// The round framed icon button: a black disc as shadow and, shadowOffset up and to the left,
// a disc in backgroundColor with a black border (the icon's size / 15 wide; 2 without a
// size) holding the icon inside `padding`. A press moves it onto the shadow (70 ms).
class NeoCircleIconButton : public NeoPressable {
    Q_OBJECT
public:
    NeoCircleIconButton(IconView* icon, const QColor& backgroundColor, std::function<void()> onPressed,
                        QWidget* parent = nullptr, const QMargins& padding = QMargins(8, 8, 8, 8),
                        qreal shadowOffset = 2);

    IconView* icon() const { return m_icon; }
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    qreal borderWidth() const;
    qreal shadowOffset() const { return m_shadowOffset; }
    QRectF faceRect() const;
    QRectF shadowRect() const;

    static constexpr int kPressMs = 70;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void pressMoved() override;
    FocusShape focusShape() const override { return FocusShape{faceRect(), 0, true}; }

private:
    QRectF restingFaceRect() const;
    void layoutIcon();

    QPointer<IconView> m_icon;
    QColor m_background;
    QMargins m_padding;
    qreal m_shadowOffset;
};
