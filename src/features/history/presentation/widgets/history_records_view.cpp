#include "features/history/presentation/widgets/history_records_view.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>

using namespace HistoryLayout;

HistoryRecordsView::HistoryRecordsView(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("historyRecords"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_canvas = new QWidget();
    setWidget(m_canvas);
    m_canvas->setAutoFillBackground(false);  // after setWidget, which turns it on: the page shows through
}

void HistoryRecordsView::setOnOpenEditor(std::function<void(const DownloadHistoryModel&)> callback) {
    m_onOpenEditor = std::move(callback);
}

void HistoryRecordsView::setLayoutChoice(const HistoryLayoutChoice& choice) {
    if (choice == m_choice) {
        return;
    }
    const bool rebuild = choice.kind != m_choice.kind || choice.columns != m_choice.columns;
    m_choice = choice;
    if (rebuild) {
        // Another layout (or column count) lays the cards out anew.
        for (const auto& card : std::as_const(m_cards)) {
            if (card) {
                card->hide();
                card->deleteLater();
            }
        }
        m_cards.clear();
    }
    sync();
}

void HistoryRecordsView::setRecords(const Records& records) {
    m_records = records;
    sync();
}

QList<HistoryItem*> HistoryRecordsView::cards() const {
    QList<HistoryItem*> list;
    for (const QString& id : m_order) {
        if (HistoryItem* item = m_cards.value(id)) {
            list.append(item);
        }
    }
    return list;
}

void HistoryRecordsView::sync() {
    QHash<QString, QPointer<HistoryItem>> kept;
    m_order.clear();
    for (const DownloadHistoryModel& record : std::as_const(m_records.downloads)) {
        HistoryItem::Params params;
        params.download = record;
        params.isSelected = m_records.selectedIds.contains(record.id);
        params.isSelectionMode = m_records.isSelectionMode;
        params.onOpenEditor = m_onOpenEditor;
        params.thumbnailSize = m_choice.thumbnailSize;
        QPointer<HistoryItem> card = m_cards.take(record.id);
        if (card) {
            card->setParams(std::move(params));
        } else {
            card = new HistoryItem(std::move(params), m_canvas);
            card->installEventFilter(this);
            if (m_cardSetup) {
                m_cardSetup(card);
            }
            card->show();
        }
        kept.insert(record.id, card);
        m_order.append(record.id);
    }
    for (const auto& gone : std::as_const(m_cards)) {
        if (gone) {
            gone->hide();
            gone->deleteLater();
        }
    }
    m_cards = kept;
    relayout();
}

int HistoryRecordsView::contentWidth() const {
    return qMin(viewport()->width(), kMaxContentWidth) - 2 * kPadding;
}

QRect HistoryRecordsView::cardGeometry(const QString& id) const {
    HistoryItem* item = m_cards.value(id);
    return item ? item->geometry() : QRect();
}

void HistoryRecordsView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

bool HistoryRecordsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && !m_relayoutQueued) {
        // A card changed its height: place the cards again once its build settled.
        m_relayoutQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_relayoutQueued = false;
            relayout();
        });
    }
    return QScrollArea::eventFilter(watched, event);
}

void HistoryRecordsView::relayout() {
    const int areaWidth = qMin(viewport()->width(), kMaxContentWidth);
    const int inner = qMax(0, areaWidth - 2 * kPadding);
    const int left = qMax(0, (viewport()->width() - areaWidth) / 2) + kPadding;
    const QList<HistoryItem*> items = cards();
    int bottom = kPadding;
    const int columns = qMax(1, m_choice.columns);
    const int cellWidth = m_choice.kind == HistoryLayoutChoice::Kind::List
                              ? inner
                              : qMax(1, (inner - kColumnGap * (columns - 1)) / columns);
    switch (m_choice.kind) {
        case HistoryLayoutChoice::Kind::List:
            for (HistoryItem* item : items) {
                const int h = item->heightForWidth(cellWidth);
                item->setGeometry(left, bottom, cellWidth, h);
                bottom += h;
            }
            break;
        case HistoryLayoutChoice::Kind::RowGrid:
            for (const auto& row : gridRows(int(items.size()), columns)) {
                int rowHeight = 0;
                for (int i = 0; i < row.size(); ++i) {
                    if (!row[i]) {
                        continue;  // an empty cell keeps its share of the width
                    }
                    HistoryItem* item = items[*row[i]];
                    const int h = item->heightForWidth(cellWidth);
                    item->setGeometry(left + i * (cellWidth + kColumnGap), bottom, cellWidth, h);
                    rowHeight = qMax(rowHeight, h);
                }
                bottom += rowHeight + kRowGap;
            }
            break;
        case HistoryLayoutChoice::Kind::Masonry: {
            QList<int> heights;
            for (HistoryItem* item : items) {
                heights.append(item->heightForWidth(cellWidth));
            }
            const QList<int> placement = masonryColumnsFor(heights, columns, kMasonryGap);
            QList<int> columnBottoms(columns, bottom);
            for (int i = 0; i < items.size(); ++i) {
                const int c = placement[i];
                items[i]->setGeometry(left + c * (cellWidth + kColumnGap), columnBottoms[c], cellWidth,
                                      heights[i]);
                columnBottoms[c] += heights[i] + kMasonryGap;
            }
            for (int b : columnBottoms) {
                bottom = qMax(bottom, b);
            }
            break;
        }
    }
    m_canvas->resize(viewport()->width(), bottom + kPadding);
}
