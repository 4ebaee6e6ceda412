#pragma once

#include <QImage>
#include <QWidget>

#include "features/onboarding/presentation/onboarding_data.h"

class ParagraphText;
class QLabel;

// One slide: the illustration 300 high, the title and the description, centred vertically
// with 32 on the left and right.
class OnboardingSlide : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingSlide(const OnboardingData& data, QWidget* parent = nullptr);

    const OnboardingData& data() const { return m_data; }
    // The illustration's place (it shrinks only when the slide is too short for it).
    QRect imageRect() const { return m_imageRect; }

    static constexpr int kImageHeight = 300;
    static constexpr int kSideInset = 32;
    static constexpr int kTextGap = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    void layoutParts();

    OnboardingData m_data;
    QImage m_image;
    QLabel* m_title = nullptr;
    ParagraphText* m_description = nullptr;
    QRect m_imageRect;
};
