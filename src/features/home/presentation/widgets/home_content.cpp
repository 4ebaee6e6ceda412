/*
 * Lays out the home tab from fresh scroll areas each time the width crosses kWideAbove, moving the
 * link card and the tools into the main column and making a new FAQ either in a side column or at
 * the end of the main one. resizeEvent picks between a full rebuild through arrange (on the first
 * resize, or when the wide/narrow side changes) and a plain reposition through placeAreas. The
 * card and the tools are held by QPointer, so one that is gone is skipped; old scroll areas and
 * the FAQ inside them go through deleteLater.
 */
#include "features/home/presentation/widgets/home_content.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "features/home/presentation/widgets/faq_section.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"

namespace {
constexpr int kColumnGap = 0;  // the columns' own padding keeps them apart
constexpr int kPadding = 24;
constexpr int kSectionGap = 28;

QScrollArea* scrollArea(QWidget* parent) {
    auto* area = new TransparentScrollArea(parent);
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSectionGap);
    area->setContent(column);  // the panel's own fill shows through
    area->show();
    return area;
}

QVBoxLayout* columnOf(QScrollArea* area) {
    // The cast holds only for areas made by scrollArea above, whose content column carries a
    // QVBoxLayout.
    return static_cast<QVBoxLayout*>(area->widget()->layout());
}
}  // namespace

const QString& HomeContent::wideFaqSubtitle() {
    static const QString text =
        QStringLiteral("Quick answers about supported platforms, pricing, and how downloads work.");
    return text;
}

HomeContent::HomeContent(QWidget* linkCard, QWidget* galleryTools, RemoteConfigService& flags,
                         QWidget* parent)
    : QWidget(parent), m_linkCard(linkCard), m_galleryTools(galleryTools), m_flags(flags) {
    setObjectName(QStringLiteral("homeContent"));
    if (linkCard) {
        linkCard->setParent(this);
    }
    if (galleryTools) {
        galleryTools->setParent(this);
    }
}

void HomeContent::arrange(bool wide) {
    m_wide = wide;
    m_arranged = true;
    // Keep the card and the tools; everything else is made for the new arrangement.
    for (QWidget* kept : {m_linkCard.data(), m_galleryTools.data()}) {
        if (kept) {
            kept->setParent(this);
            kept->hide();
        }
    }
    for (QScrollArea* old : {m_main.data(), m_side.data()}) {
        if (old) {
            old->hide();
            // Deleting the old area also takes the old FAQ with it, which clears m_faq until a new
            // one is made below.
            old->deleteLater();
        }
    }
    m_main = scrollArea(this);
    QVBoxLayout* main = columnOf(m_main);
    if (m_linkCard) {
        main->addWidget(m_linkCard);
        m_linkCard->show();
    }
    if (m_galleryTools) {
        main->addWidget(m_galleryTools);
        m_galleryTools->show();
    }
    if (wide) {
        m_side = scrollArea(this);
        m_faq = new FaqSection(m_flags, wideFaqSubtitle());
        columnOf(m_side)->addWidget(m_faq);
        columnOf(m_side)->addStretch(1);
    } else {
        m_side = nullptr;
        m_faq = new FaqSection(m_flags);
        main->addWidget(m_faq);
    }
    // The trailing stretch keeps the sections packed at the top of the column.
    main->addStretch(1);
    placeAreas();
}

void HomeContent::placeAreas() {
    if (!m_main) {
        return;
    }
    if (!m_wide || !m_side) {
        m_main->setGeometry(rect());
        return;
    }
    // Flex 6 and 4 with a gap between the columns.
    const int free = std::max(0, width() - kColumnGap);
    // For a width of 1000: free is 1000, the main column gets 600 and the side column starts at
    // 600 with width 400.
    const int left = free * 6 / 10;
    m_main->setGeometry(0, 0, left, height());
    m_side->setGeometry(left + kColumnGap, 0, width() - left - kColumnGap, height());
}

void HomeContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width of exactly 850 counts as narrow.
    const bool wide = event->size().width() > kWideAbove;
    if (!m_arranged || wide != m_wide) {
        arrange(wide);
    } else {
        placeAreas();
    }
}
