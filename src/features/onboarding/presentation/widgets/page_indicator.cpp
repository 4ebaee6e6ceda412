/*
 * Builds a centred row of count dots, each a small NeoContainer. All of them are recoloured and
 * resized whenever the current index, the accent or the theme changes. setCurrent only records the
 * index and the accent, and restyle does the work.
 */
#include "features/onboarding/presentation/widgets/page_indicator.h"

#include <QHBoxLayout>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/neo_container.h"

PageIndicator::PageIndicator(int count, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    for (int i = 0; i < count; ++i) {
        auto* dot = new NeoContainer({QColor(), 6, false, QMargins(), 1}, nullptr, this);
        row->addSpacing(kDotSpacing);
        row->addWidget(dot, 0, Qt::AlignVCenter);
        row->addSpacing(kDotSpacing);
        m_dots.append(dot);
    }
    row->addStretch(1);
    ActiveTheme::onChanged(this, &PageIndicator::restyle);
    restyle();
}

void PageIndicator::setCurrent(int index, const QColor& accent) {
    m_current = index;
    m_accent = accent;
    restyle();
}

void PageIndicator::restyle() {
    const QColor muted = AppThemeContextX::surfaces(this).cardMuted;
    for (int i = 0; i < m_dots.size(); ++i) {
        NeoContainer* dot = m_dots[i];
        const bool active = i == m_current;
        // The active dot gets a deeper shadow.
        const int offset = active ? 2 : 1;
        dot->setColor(active ? m_accent : muted);
        dot->setShadowOffset(offset);
        // The face is the dot; the widget leaves room for its shadow.
        dot->setFixedSize((active ? kActiveWidth : kDotHeight) + offset, kDotHeight + offset);
    }
}
