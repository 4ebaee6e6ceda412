/*
 * Builds the centred empty state of the history views and keeps its texts and icon colour current.
 * The constructor stacks the icon, the title and the optional subtitle between two equal
 * stretches, so the group sits in the middle vertically. It then fills the texts through
 * retranslate() and colours the icon through restyle(). The text callbacks are kept rather than
 * their results, so retranslate() can run them again. restyle() runs again on theme changes and on
 * a change of parent.
 */
#include "features/history/presentation/widgets/history_empty_state.h"

#include <QEvent>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "l10n/app_localizations.h"

HistoryEmptyState::HistoryEmptyState(char16_t glyph, Text title, Text subtitle, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_subtitle(std::move(subtitle)) {
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    // The invalid QColor is replaced straight away by the restyle() call at the end of the
    // constructor.
    m_icon = new IconView(glyph, 60, QColor(), this);
    m_icon->setObjectName(QStringLiteral("emptyStateIcon"));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_titleLabel = new AppText(QString(), AppTypography::sora(16, 700), this, AppText::Tone::Secondary);
    m_titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    column->addWidget(m_titleLabel);
    // The subtitle label exists only when a subtitle callback was given; subtitle() and
    // retranslate() test the label pointer for this.
    if (m_subtitle) {
        column->addSpacing(8);
        m_subtitleLabel = new AppText(QString(), AppTypography::sora(12), this, AppText::Tone::Secondary);
        m_subtitleLabel->setObjectName(QStringLiteral("emptyStateSubtitle"));
        m_subtitleLabel->setAlignment(Qt::AlignCenter);
        m_subtitleLabel->setWordWrap(true);
        column->addWidget(m_subtitleLabel);
    }
    column->addStretch(1);
    ActiveTheme::onChanged(this, &HistoryEmptyState::restyle);
    retranslate();
    restyle();
}

QString HistoryEmptyState::title() const {
    return m_titleLabel->text();
}

QString HistoryEmptyState::subtitle() const {
    return m_subtitleLabel ? m_subtitleLabel->text() : QString();
}

void HistoryEmptyState::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // An empty title callback leaves the title blank instead of calling an empty std::function,
    // which would throw.
    m_titleLabel->setText(m_title ? m_title(l10n) : QString());
    if (m_subtitleLabel) {
        m_subtitleLabel->setText(m_subtitle(l10n));
    }
}

void HistoryEmptyState::restyle() {
    m_icon->setColor(AppThemeContextX::surfaces(this).textSecondary);
}

void HistoryEmptyState::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::ParentChange) {
        restyle();
    }
}
