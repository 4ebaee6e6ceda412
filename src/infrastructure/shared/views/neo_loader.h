#pragma once

#include <QWidget>

class AnimationController;
class NeoContainer;
class QLabel;

// The bouncing download icon with a caption: the icon box rises 10 pixels in 600 ms and falls
// back, without end, while the view lives.
class NeoLoader : public QWidget {
    Q_OBJECT
public:
    explicit NeoLoader(const QString& message, QWidget* parent = nullptr);

    QString message() const;
    // The icon box's current lift, 0..-10 pixels.
    qreal bounceOffset() const;

    static constexpr int kBounceMs = 600;
    static constexpr int kBounceHeight = 10;
    static constexpr int kGap = 16;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    NeoContainer* m_box = nullptr;
    QLabel* m_caption = nullptr;
    AnimationController* m_bounce = nullptr;
};
