/*
 * Lays out one onboarding slide by hand: the picture, the title and the description are stacked
 * and centred vertically, and the picture gives up height first when the slide is short. The image
 * is loaded once from the slide's resource path; a failed load is logged and the slide then shows
 * only its text. restyle re-fonts and re-colours the text on each theme change and then runs the
 * layout again, because the text heights depend on the fonts.
 */
#include "features/onboarding/presentation/widgets/onboarding_slide.h"

#include <QLabel>
#include <QPainter>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/paragraph_text.h"
#include "platform/logging/logger.h"

OnboardingSlide::OnboardingSlide(const OnboardingData& data, QWidget* parent)
    : QWidget(parent), m_data(data), m_image(data.image) {
    if (m_image.isNull()) {
        Logger::error(QStringLiteral("⚠️ [Onboarding] Missing image: ") + data.image, QString());
    }
    m_title = new QLabel(data.title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_description = new ParagraphText(data.description, TextStyle(), this);
    m_description->setAlignment(Qt::AlignCenter);
    ActiveTheme::onChanged(this, &OnboardingSlide::restyle);
    restyle();
}

void OnboardingSlide::restyle() {
    const TextTheme& text = AppThemeContextX::textTheme(this);
    const AppSurfaces s = AppThemeContextX::surfaces(this);
    m_title->setFont(text.headlineMedium.font());
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, text.headlineMedium.colorOr(s.textPrimary));
    m_title->setPalette(p);
    m_description->setTextStyle(text.bodyLarge.withHeight(1.5).withColor(s.textSecondary));
    layoutParts();
}

void OnboardingSlide::resizeEvent(QResizeEvent*) {
    layoutParts();
}

void OnboardingSlide::layoutParts() {
    const int textWidth = std::max(0, width() - 2 * kSideInset);
    const int titleHeight = m_title->heightForWidth(textWidth);
    const int descriptionHeight = m_description->heightForWidth(textWidth);
    const int textHeight = titleHeight + kTextGap + descriptionHeight;
    // Example: a slide 500 high with 260 of text leaves 240 for the picture. At 700 high the
    // picture is capped at 300, and text taller than the slide leaves it 0.
    const int imageHeight = std::clamp(height() - textHeight, 0, kImageHeight);
    // When the text overflows, the stack starts at the top rather than above it.
    int y = std::max(0, (height() - imageHeight - textHeight) / 2);
    int imageWidth = 0;
    if (!m_image.isNull() && m_image.height() > 0) {
        // The width follows the picture's aspect ratio at that height, capped at the text width.
        // The height check avoids dividing by zero.
        imageWidth = std::min(textWidth, m_image.width() * imageHeight / m_image.height());
    }
    m_imageRect = QRect((width() - imageWidth) / 2, y, imageWidth, imageHeight);
    y += imageHeight;
    m_title->setGeometry(kSideInset, y, textWidth, titleHeight);
    y += titleHeight + kTextGap;
    m_description->setGeometry(kSideInset, y, textWidth, descriptionHeight);
    update();
}

void OnboardingSlide::paintEvent(QPaintEvent*) {
    if (m_image.isNull() || m_imageRect.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Keep the picture's proportions inside its place.
    const QSize fitted = m_image.size().scaled(m_imageRect.size(), Qt::KeepAspectRatio);
    const QRect target(m_imageRect.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, m_image);
}
