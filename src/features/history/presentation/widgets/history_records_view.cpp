#include "features/history/presentation/widgets/history_records_view.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

using namespace HistoryLayout;

namespace {
// Placed by this height until a card of its kind was measured.
constexpr int kFallbackHeight = 130;
// Cards are built this many viewport heights beyond the visible range, and released beyond
// three times that.
constexpr double kBuildMargin = 1.0;
constexpr double kReleaseMargin = 3.0;
constexpr int kMaxSettlePasses = 4;

int kindOf(const DownloadHistoryModel& record, bool selectionMode) {
    int status = 2;
    if (record.status == DownloadStatus::completed) {
        status = 0;
    } else if (record.status == DownloadStatus::failed || record.status == DownloadStatus::canceled) {
        status = 1;
    }
    return status + (selectionMode ? 3 : 0);
}
}  // namespace

HistoryRecordsView::HistoryRecordsView(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("historyRecords"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_canvas = new QWidget();
    setWidget(m_canvas);
    m_canvas->setAutoFillBackground(false);  // after setWidget, which turns it on: the page shows through
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_inRelayout && updateVisible()) {
            relayout();
        }
    });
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
    m_measured.clear();
    m_typicalHeights.clear();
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

HistoryItem::Params HistoryRecordsView::paramsFor(const DownloadHistoryModel& record) const {
    HistoryItem::Params params;
    params.download = record;
    params.isSelected = m_records.selectedIds.contains(record.id);
    params.isSelectionMode = m_records.isSelectionMode;
    params.onOpenEditor = m_onOpenEditor;
    params.thumbnailSize = m_choice.thumbnailSize;
    return params;
}

size_t HistoryRecordsView::signatureOf(const DownloadHistoryModel& record) const {
    // What the card's height depends on.
    return qHashMulti(0, int(record.status), record.title.value_or(QString()), record.savePath, record.format,
                      record.fileSize > 0, record.duration > 0, m_records.isSelectionMode,
                      m_choice.thumbnailSize);
}

void HistoryRecordsView::sync() {
    QHash<QString, QPointer<HistoryItem>> kept;
    m_order.clear();
    m_order.reserve(m_records.downloads.size());
    for (const DownloadHistoryModel& record : std::as_const(m_records.downloads)) {
        QPointer<HistoryItem> card = m_cards.take(record.id);
        if (card) {
            card->setParams(paramsFor(record));
            kept.insert(record.id, card);
        }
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

HistoryItem* HistoryRecordsView::buildCard(int index) {
    const DownloadHistoryModel& record = m_records.downloads[index];
    auto* card = new HistoryItem(paramsFor(record), m_canvas);
    card->installEventFilter(this);
    if (m_cardSetup) {
        m_cardSetup(card);
    }
    m_cards.insert(record.id, card);
    return card;
}

int HistoryRecordsView::contentWidth() const {
    return qMin(viewport()->width(), kMaxContentWidth) - 2 * kPadding;
}

QRect HistoryRecordsView::cardGeometry(const QString& id) const {
    HistoryItem* item = m_cards.value(id);
    if (item) {
        return item->geometry();
    }
    const qsizetype index = m_order.indexOf(id);
    return index >= 0 && index < m_places.size() ? m_places[index] : QRect();
}

void HistoryRecordsView::scrollToRecord(const QString& id) {
    const qsizetype index = m_order.indexOf(id);
    if (index < 0 || index >= m_places.size()) {
        return;
    }
    const QRect place = m_places[index];
    ensureVisible(place.center().x(), place.center().y(), 0, place.height() / 2 + kPadding);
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

int HistoryRecordsView::placedHeight(int index) {
    const DownloadHistoryModel& record = m_records.downloads[index];
    const int kind = kindOf(record, m_records.isSelectionMode);
    if (HistoryItem* card = m_cards.value(record.id)) {
        const int h = card->heightForWidth(m_cellWidth);
        m_measured.insert(record.id, {signatureOf(record), h});
        m_typicalHeights.insert(kind, h);
        return h;
    }
    const auto found = m_measured.constFind(record.id);
    if (found != m_measured.constEnd() && found->signature == signatureOf(record)) {
        return found->height;
    }
    return m_typicalHeights.value(kind, kFallbackHeight);
}

bool HistoryRecordsView::keepsCard(HistoryItem* card) const {
    // An open preview (its player with it) and the keyboard's place survive scrolling away.
    if (card->showVideoPreview() || card->showAudioPreview()) {
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == card || card->isAncestorOf(focus));
}

void HistoryRecordsView::relayout() {
    if (m_inRelayout) {
        return;
    }
    m_inRelayout = true;
    for (int pass = 0; pass < kMaxSettlePasses; ++pass) {
        const int areaWidth = qMin(viewport()->width(), kMaxContentWidth);
        const int inner = qMax(0, areaWidth - 2 * kPadding);
        const int left = qMax(0, (viewport()->width() - areaWidth) / 2) + kPadding;
        const int columns = qMax(1, m_choice.columns);
        const int cellWidth = m_choice.kind == HistoryLayoutChoice::Kind::List
                                  ? inner
                                  : qMax(1, (inner - kColumnGap * (columns - 1)) / columns);
        if (cellWidth != m_cellWidth) {
            m_cellWidth = cellWidth;
            m_measured.clear();
            m_typicalHeights.clear();
        }
        // Scrolled down, the first card on screen keeps its place on screen while heights above
        // it settle; at the top the list stays at its top (a new record shows there).
        QString anchorId;
        int anchorOffset = 0;
        const int scrollTop = verticalScrollBar()->value();
        for (int i = 0; scrollTop > 0 && i < m_places.size() && i < m_placedOrder.size(); ++i) {
            if (m_places[i].bottom() >= scrollTop && m_cards.value(m_placedOrder[i])) {
                anchorId = m_placedOrder[i];
                anchorOffset = m_places[i].top() - scrollTop;
                break;
            }
        }

        const int count = int(m_order.size());
        QList<int> heights(count);
        for (int i = 0; i < count; ++i) {
            heights[i] = placedHeight(i);
        }
        m_places = QList<QRect>(count);
        int bottom = kPadding;
        switch (m_choice.kind) {
            case HistoryLayoutChoice::Kind::List:
                for (int i = 0; i < count; ++i) {
                    m_places[i] = QRect(left, bottom, cellWidth, heights[i]);
                    bottom += heights[i];
                }
                break;
            case HistoryLayoutChoice::Kind::RowGrid:
                for (const auto& row : gridRows(count, columns)) {
                    int rowHeight = 0;
                    for (int c = 0; c < row.size(); ++c) {
                        if (!row[c]) {
                            continue;  // an empty cell keeps its share of the width
                        }
                        const int i = *row[c];
                        m_places[i] =
                            QRect(left + c * (cellWidth + kColumnGap), bottom, cellWidth, heights[i]);
                        rowHeight = qMax(rowHeight, heights[i]);
                    }
                    bottom += rowHeight + kRowGap;
                }
                break;
            case HistoryLayoutChoice::Kind::Masonry: {
                const QList<int> placement = masonryColumnsFor(heights, columns, kMasonryGap);
                QList<int> columnBottoms(columns, bottom);
                for (int i = 0; i < count; ++i) {
                    const int c = placement[i];
                    m_places[i] =
                        QRect(left + c * (cellWidth + kColumnGap), columnBottoms[c], cellWidth, heights[i]);
                    columnBottoms[c] += heights[i] + kMasonryGap;
                }
                for (int b : columnBottoms) {
                    bottom = qMax(bottom, b);
                }
                break;
            }
        }
        m_placedOrder = m_order;
        m_canvas->resize(viewport()->width(), bottom + kPadding);
        if (!anchorId.isEmpty()) {
            const qsizetype index = m_order.indexOf(anchorId);
            if (index >= 0) {
                verticalScrollBar()->setValue(m_places[index].top() - anchorOffset);
            }
        }
        if (!updateVisible()) {
            break;
        }
    }
    m_inRelayout = false;
}

bool HistoryRecordsView::updateVisible() {
    const int viewHeight = qMax(200, viewport()->height());
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewHeight;
    const int buildMargin = int(viewHeight * kBuildMargin);
    const int releaseMargin = int(viewHeight * kReleaseMargin);
    const int buildTop = top - buildMargin;
    const int buildBottom = bottom + buildMargin;
    bool heightsChanged = false;
    QList<HistoryItem*> built;
    for (int i = 0; i < m_places.size() && i < m_placedOrder.size(); ++i) {
        const QRect& place = m_places[i];
        HistoryItem* card = m_cards.value(m_placedOrder[i]);
        const bool near = place.bottom() >= buildTop && place.top() <= buildBottom;
        if (!card && near) {
            card = buildCard(i);
            built.append(card);
        }
        if (!card) {
            continue;
        }
        const bool far = place.bottom() < top - releaseMargin || place.top() > bottom + releaseMargin;
        if (far && !keepsCard(card)) {
            m_cards.remove(m_placedOrder[i]);
            card->hide();
            card->deleteLater();
            continue;
        }
        if (card->heightForWidth(place.width()) != place.height()) {
            heightsChanged = true;
        }
        card->setGeometry(place);
    }
    for (HistoryItem* card : std::as_const(built)) {
        card->show();
    }
    return heightsChanged;
}
