/*
 * Builds the home tab's gallery tools section: a header with a title and a Show All button, a
 * subtitle and one card per entry, and hands each tap to the tool callback as a task that is
 * spawned, not awaited. retranslate fills every text and rechecks the header; resizeEvent calls
 * arrange, which turns the header and the card row between horizontal and vertical only when the
 * wanted direction differs from the current one. Cards are made once in the constructor and later
 * relabelled by position.
 */
#include "features/home/presentation/widgets/home_gallery_tools_section.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "features/gallery/presentation/widgets/gallery_tool_card.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
// A text button without padding: at least 50 x 30, its tap area no larger than itself.
class ShowAllButton : public QWidget {
public:
    // The label becomes a child through the layout; m_onPressed is called without a check, so it
    // must hold a target.
    ShowAllButton(AppText* label, std::function<void()> onPressed) : m_onPressed(std::move(onPressed)) {
        setObjectName(QStringLiteral("galleryToolsShowAll"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(50, 30);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The press fires on release and only inside the button, so dragging off before releasing
        // cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onPressed();
        }
    }
    // Space, Return and Enter press the button; other keys go to QWidget so focus navigation still
    // works.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            m_onPressed();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        // Only the focus ring is painted; without focus the button draws nothing behind its label.
        // The 1-pixel inset keeps the 2-pixel pen inside the widget.
        if (hasFocus()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor::fromRgba(AppPalette::indigo), 2, Qt::DashLine));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }
    // Repainting on focus changes makes the ring appear and disappear.
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    std::function<void()> m_onPressed;
};
}  // namespace

HomeGalleryToolsSection::HomeGalleryToolsSection(ToolCallback onToolSelected, QWidget* parent)
    : QWidget(parent), m_onToolSelected(std::move(onToolSelected)) {
    setObjectName(QStringLiteral("homeGalleryToolsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_head = new QBoxLayout(QBoxLayout::LeftToRight);
    m_head->setSpacing(8);
    m_title = new AppText(QString(), AppTypography::sora(18, 800));
    m_title->setWordWrap(true);
    m_title->setMinimumWidth(0);
    QSizePolicy titlePolicy = m_title->sizePolicy();
    // An ignored horizontal policy stops the title's text width from setting the header's minimum
    // width, so the title wraps instead.
    titlePolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    m_title->setSizePolicy(titlePolicy);
    m_head->addWidget(m_title, 1);
    m_showAll =
        new AppText(QString(), AppTypography::sora(14, 700).withColor(QColor::fromRgba(AppPalette::indigo)));
    m_showAllButton = new ShowAllButton(m_showAll, [this] { select(GalleryEditorTool::all); });
    m_head->addWidget(m_showAllButton, 0, Qt::AlignVCenter);
    layout->addLayout(m_head);
    layout->addSpacing(4);
    m_subtitle =
        new AppText(QString(), AppTypography::sora(12).withHeight(1.4), nullptr, AppText::Tone::Secondary);
    m_subtitle->setWordWrap(true);
    m_subtitle->setMinimumWidth(0);
    layout->addWidget(m_subtitle);
    layout->addSpacing(12);

    m_cardsLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cardsLayout->setSpacing(12);
    // Cards are built from this list once; retranslate later reads the same list by index, so it
    // relies on the count and order staying the same.
    for (const GalleryToolEntry& entry : galleryToolsSectionEntries(AppLocalizations::of(this))) {
        const GalleryEditorTool tool = entry.tool;
        auto* card =
            new GalleryToolCard(GalleryToolCard::Variant::section, entry, [this, tool] { select(tool); });
        m_cardsLayout->addWidget(card, 1);
        m_cards << card;
    }
    layout->addLayout(m_cardsLayout);
    // Runs last so every text, until now empty, is filled and the header checked once.
    retranslate();
}

void HomeGalleryToolsSection::arrangeHead(int width) {
    // Show All moves under the title when the title would not fit on one line beside it.
    const int titleWidth = m_title->fontMetrics().horizontalAdvance(m_title->text());
    const bool stacked = titleWidth + m_head->spacing() + m_showAllButton->sizeHint().width() > width;
    const QBoxLayout::Direction direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Leaving early when the direction is already right avoids resetting the stretch and alignment
    // on every resize.
    if (m_head->direction() == direction) {
        return;
    }
    m_head->setDirection(direction);
    m_head->setStretchFactor(m_title, stacked ? 0 : 1);
    m_head->setAlignment(m_showAllButton, stacked ? Qt::AlignLeading : Qt::AlignVCenter);
}

void HomeGalleryToolsSection::arrange(int width) {
    arrangeHead(width);
    const bool singleRow = width >= kSingleRowMinWidth;
    // With the initial state of one row and a horizontal layout, a first call at 680 or wider
    // returns here without change.
    if (singleRow == m_singleRow &&
        m_cardsLayout->direction() == (singleRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) {
        return;
    }
    m_singleRow = singleRow;
    m_cardsLayout->setDirection(singleRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_cardsLayout->setSpacing(singleRow ? 12 : 10);
    // Side by side the cards take the row's height, that of the tallest: one row, one height.
    for (GalleryToolCard* card : m_cards) {
        // Stretch 1 shares the row's width equally between the cards; in a column they keep their
        // natural height.
        m_cardsLayout->setStretchFactor(card, singleRow ? 1 : 0);
    }
}

void HomeGalleryToolsSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void HomeGalleryToolsSection::select(GalleryEditorTool tool) {
    if (m_onToolSelected) {
        // The task runs on its own; an empty callback makes a tap do nothing.
        spawn(m_onToolSelected(tool), QStringLiteral("HomeGalleryToolsSection"));
    }
}

void HomeGalleryToolsSection::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_title->setText(l10n.galleryToolsTitle());
    m_subtitle->setText(l10n.galleryToolsSectionSubtitle());
    m_showAll->setText(l10n.galleryToolsShowAll());
    // The new title may need more or less room than before, so the header is checked again at the
    // current width.
    arrangeHead(width());
    const QList<GalleryToolEntry> entries = galleryToolsSectionEntries(l10n);
    for (int i = 0; i < m_cards.size(); ++i) {
        // Each card is relabelled from the entry at the same position.
        m_cards[i]->setTexts(entries[i].title, entries[i].subtitle);
    }
}

void HomeGalleryToolsSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
