#include "infrastructure/shared/views/app_text.h"

#include <QEvent>

#include "app/theme/active_theme.h"
#include "app/theme/app_theme_context_x.h"

AppText::AppText(const QString& text, const TextStyle& style, QWidget* parent, Tone tone)
    : QLabel(parent), m_style(style), m_tone(tone) {
    setTextFormat(Qt::PlainText);
    setText(text);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &AppText::restyle);
    restyle();
    applyAlignment();
}

void AppText::setLogicalAlignment(Qt::Alignment alignment) {
    m_logicalAlignment = alignment;
    applyAlignment();
}

void AppText::applyAlignment() {
    Qt::Alignment horizontal = m_logicalAlignment & Qt::AlignHorizontal_Mask;
    const Qt::Alignment vertical = m_logicalAlignment & Qt::AlignVertical_Mask;
    if (!(horizontal & Qt::AlignAbsolute) && (horizontal & (Qt::AlignLeft | Qt::AlignRight))) {
        const bool leading = horizontal & Qt::AlignLeft;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        horizontal = ((leading != rtl) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    }
    setAlignment(horizontal | vertical);
}

void AppText::setTextStyle(const TextStyle& style) {
    m_style = style;
    restyle();
}

void AppText::setTone(Tone tone) {
    m_tone = tone;
    restyle();
}

void AppText::restyle() {
    if (m_restyling) {
        return;
    }
    m_restyling = true;
    const AppSurfaces s = AppThemeContextX::surfaces(this);
    setFont(m_style.font());
    const QColor color = m_style.colorOr(m_tone == Tone::Primary ? s.textPrimary : s.textSecondary);
    if (palette().color(QPalette::WindowText) != color) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        setPalette(p);
    }
    m_restyling = false;
}

void AppText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new parent or a theme scope above may change the colour in effect here.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) {
        restyle();
    }
    if (event->type() == QEvent::LayoutDirectionChange) {
        applyAlignment();
    }
}
