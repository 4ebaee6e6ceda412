/*
 * Builds the FAQ title, an optional subtitle and three tappable cards, each a question row with an
 * arrow above an answer that shows only while the card is open. Texts come from retranslate, which
 * runs again on a language change and when the hide-YouTube flag changes; open and closed styling
 * comes from applyOpenEntry after each toggle. The constructor takes the flag's current value
 * synchronously, then spawns one fetch whose result may replace it.
 */
#include "features/home/presentation/widgets/faq_section.h"

#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "infrastructure/service/remote_config_service.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
// The entries keep their colours in both themes.
constexpr int kEntries = 3;
}  // namespace

FaqSection::FaqSection(RemoteConfigService& flags, std::optional<QString> subtitle, QWidget* parent)
    : QWidget(parent), m_subtitleText(std::move(subtitle)), m_flags(flags) {
    // The cached flag gives the right second answer before the fetch finishes.
    m_hideYoutube = m_flags.hideYoutube();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new AppText(QString(), AppTypography::sora(18, 700), this);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    if (m_subtitleText) {
        layout->addSpacing(4);
        auto* sub = new AppText(*m_subtitleText, AppTypography::sora(12), this, AppText::Tone::Secondary);
        sub->setWordWrap(true);
        layout->addWidget(sub);
    }
    layout->addSpacing(14);

    for (int i = 0; i < kEntries; ++i) {
        Entry entry;
        auto* body = new QWidget();
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        // Created without a parent; adding them to body's layouts reparents them to body.
        entry.question = new AppText(QString(), AppTypography::sora(14, 700));
        entry.question->setWordWrap(true);
        entry.arrow = new IconView(MaterialIcons::keyboardArrowDown, 24);
        row->addWidget(entry.question, 1);
        row->addWidget(entry.arrow, 0, Qt::AlignTop);
        column->addLayout(row);
        entry.answer =
            new AppText(QString(), AppTypography::sora(13).withColor(QColor::fromRgba(AppPalette::white90)));
        entry.answer->setWordWrap(true);
        column->addWidget(entry.answer);
        entry.card = new NeoContainer(
            {QColor::fromRgba(AppPalette::amber100), 16, true, QMargins(16, 14, 16, 14), 4}, body);
        // Each card captures its own index, so a tap toggles that entry.
        entry.card->setOnTap([this, i] { toggleEntry(i); });
        // Spacing goes only between cards, not above the first.
        if (i > 0) {
            layout->addSpacing(12);
        }
        layout->addWidget(entry.card);
        m_entries << entry;
    }
    layout->addStretch(1);

    retranslate();
    applyOpenEntry();
    spawn(syncHideYoutube(), QStringLiteral("FaqSection"));
}

NeoContainer* FaqSection::entryCard(int index) const {
    // QList::value returns a default Entry for an index out of range, so this gives nullptr
    // instead of failing.
    return m_entries.value(index).card;
}

QString FaqSection::question(int index) const {
    const Entry e = m_entries.value(index);
    // An out-of-range index yields an empty string through the default Entry's null pointer.
    return e.question ? e.question->text() : QString();
}

QString FaqSection::answer(int index) const {
    const Entry e = m_entries.value(index);
    return e.answer ? e.answer->text() : QString();
}

void FaqSection::toggleEntry(int index) {
    // With entry 1 open, toggling 1 closes all and toggling 2 opens 2 and closes 1.
    m_openEntry = (m_openEntry == index) ? std::nullopt : std::optional<int>(index);
    applyOpenEntry();
}

void FaqSection::setHideYoutube(bool hide) {
    // An unchanged flag skips the text rebuild.
    if (hide == m_hideYoutube) {
        return;
    }
    m_hideYoutube = hide;
    retranslate();
}

QCoro::Task<> FaqSection::syncHideYoutube() {
    QPointer<FaqSection> self(this);
    auto fetched = m_flags.fetchHideYoutubeFlag();
    const bool hide = co_await std::move(fetched);
    // The fetch may finish after the section is destroyed; the QPointer skips the update then.
    if (self) {
        self->setHideYoutube(hide);
    }
}

void FaqSection::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_title->setText(l10n.faqTitle());
    // The third card shows the faqQuestion4 and faqAnswer4 texts.
    const QString questions[kEntries] = {l10n.faqQuestion1(), l10n.faqQuestion2(), l10n.faqQuestion4()};
    // Only the second answer depends on the hide-YouTube flag.
    const QString answers[kEntries] = {l10n.faqAnswer1(),
                                       m_hideYoutube ? l10n.faqAnswer2WithoutYoutube() : l10n.faqAnswer2(),
                                       l10n.faqAnswer4()};
    for (int i = 0; i < kEntries; ++i) {
        m_entries[i].question->setText(questions[i]);
        m_entries[i].answer->setText(answers[i]);
    }
}

void FaqSection::applyOpenEntry() {
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries.at(i);
        const bool open = m_openEntry == i;
        e.card->setColor(QColor::fromRgba(open ? AppPalette::indigo : AppPalette::amber100));
        // The open card's shadow offset drops from 4 to 2.
        e.card->setShadowOffset(open ? 2 : 4);
        e.question->setTextStyle(AppTypography::sora(14, 700).withColor(
            QColor::fromRgba(open ? AppPalette::white : AppPalette::black87)));
        e.arrow->setGlyph(open ? MaterialIcons::keyboardArrowUp : MaterialIcons::keyboardArrowDown);
        e.arrow->setColor(QColor::fromRgba(open ? AppPalette::white : AppPalette::black54));
        e.answer->setVisible(open);
    }
}

void FaqSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Rebuilding the texts on LanguageChange keeps them in the new locale.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
