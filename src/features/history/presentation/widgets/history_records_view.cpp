#include "features/history/presentation/widgets/history_records_view.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

#include "infrastructure/shared/views/app_scroll_bar.h"
#include "infrastructure/shared/views/focus_ring.h"

using namespace HistoryLayout;

namespace {
constexpr qreal kFocusRadius = 16;
// Placed by this height until a card of its kind was measured.
constexpr int kFallbackHeight = 130;
// Cards are built this many viewport heights beyond the visible range, and released beyond
// three times that.
constexpr double kBuildMargin = 1.0;
constexpr double kReleaseMargin = 3.0;
// How long one turn of the event loop may build cards: a scroll step builds none itself (it
// only places what exists), the turns after it build the missing ones, those on screen first,
// so neither the step nor a turn holds the loop much longer than a card's build.
constexpr qint64 kTurnBudgetMs = 4;

int kindOf(const DownloadHistoryModel& record, bool selectionMode) {
    int status = 2;
    if (record.status == DownloadStatus::completed) {
        status = 0;
    } else if (record.status == DownloadStatus::failed || record.status == DownloadStatus::canceled) {
        status = 1;
    }
    return status + (selectionMode ? 3 : 0);
}

bool meets(const QRect& place, const std::pair<int, int>& band) {
    return place.bottom() >= band.first && place.top() <= band.second;
}
}  // namespace

HistoryRecordsView::HistoryRecordsView(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("historyRecords"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AppScrollBar::install(this);
    // Tab stops here too (the keys scroll the records): the ring shows it like any control's.
    FocusRing::attachInside(this, kFocusRadius);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_canvas = new QWidget();
    setWidget(m_canvas);
    m_canvas->setAutoFillBackground(false);  // after setWidget, which turns it on: the page shows through
    m_buildTimer.setSingleShot(true);
    m_buildTimer.setInterval(0);
    connect(&m_buildTimer, &QTimer::timeout, this, [this] {
        if (buildMissing(Building::Ahead, kTurnBudgetMs)) {
            m_buildTimer.start();
        }
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_placing) {
            onScrolled();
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
    // The same list of records (the view holds a reference to it, so an equal address means
    // nothing in it changed) in the same mode: only the selection can differ, and it changes no
    // card's height or place. Selecting all of a long history then costs its cards, not its
    // records.
    const bool sameRecords = !records.downloads.isEmpty() &&
                             records.downloads.constData() == m_records.downloads.constData() &&
                             records.downloads.size() == m_records.downloads.size() &&
                             records.isSelectionMode == m_records.isSelectionMode;
    takeSelection(records.selectedIds);
    if (sameRecords) {
        updateSelectedCards();
        return;
    }
    m_records = records;
    sync();
}

void HistoryRecordsView::takeSelection(const QStringList& ids) {
    if (ids.constData() == m_records.selectedIds.constData() && ids.size() == m_records.selectedIds.size() &&
        ids.size() == m_selected.size()) {
        return;  // the same list: the same ids
    }
    m_records.selectedIds = ids;
    m_selected = QSet<QString>(ids.cbegin(), ids.cend());
}

void HistoryRecordsView::updateSelectedCards() {
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        HistoryItem* card = it.value();
        const int index = indexOf(it.key());
        if (!card || index < 0 || card->params().isSelected == m_selected.contains(it.key())) {
            continue;
        }
        card->setParams(paramsFor(m_records.downloads.at(index)));
    }
}

QList<HistoryItem*> HistoryRecordsView::cards() const {
    QList<std::pair<int, HistoryItem*>> indexed;
    indexed.reserve(m_cards.size());
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (it.value()) {
            indexed.append({indexOf(it.key()), it.value().data()});
        }
    }
    std::sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<HistoryItem*> list;
    list.reserve(indexed.size());
    for (const auto& entry : std::as_const(indexed)) {
        list.append(entry.second);
    }
    return list;
}

HistoryItem::Params HistoryRecordsView::paramsFor(const DownloadHistoryModel& record) const {
    HistoryItem::Params params;
    params.download = record;
    params.isSelected = m_selected.contains(record.id);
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
    const Anchor kept = anchor();
    QHash<QString, QPointer<HistoryItem>> cards;
    m_order.clear();
    m_order.reserve(m_records.downloads.size());
    m_indexOf.clear();
    m_indexOf.reserve(m_records.downloads.size());
    for (const DownloadHistoryModel& record : std::as_const(m_records.downloads)) {
        QPointer<HistoryItem> card = m_cards.take(record.id);
        if (card) {
            card->setParams(paramsFor(record));
            cards.insert(record.id, card);
        }
        m_indexOf.insert(record.id, int(m_order.size()));
        m_order.append(record.id);
    }
    for (const auto& gone : std::as_const(m_cards)) {
        if (gone) {
            gone->hide();
            gone->deleteLater();
        }
    }
    m_cards = cards;
    m_remeasure.clear();
    relayout();
    restoreAnchor(kept);
    placeCards();
    buildMissing(Building::Visible, -1);
    scheduleBuildAhead();
}

HistoryItem* HistoryRecordsView::buildCard(int index) {
    const DownloadHistoryModel& record = m_records.downloads.at(index);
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
    if (HistoryItem* item = m_cards.value(id)) {
        return item->geometry();
    }
    const int index = indexOf(id);
    return index >= 0 && index < m_placement.count() ? m_placement.place(index) : QRect();
}

void HistoryRecordsView::scrollToRecord(const QString& id) {
    const int index = indexOf(id);
    if (index < 0 || index >= m_placement.count()) {
        return;
    }
    const QRect place = m_placement.place(index);
    // Placing it may have placed the end: the range must reach it first.
    resizeCanvas();
    ensureVisible(place.center().x(), place.center().y(), 0, place.height() / 2 + kPadding);
}

void HistoryRecordsView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const Anchor kept = anchor();
    relayout();
    restoreAnchor(kept);
    placeCards();
    buildMissing(Building::Visible, -1);
    scheduleBuildAhead();
}

void HistoryRecordsView::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The columns start at the other side.
        const Anchor kept = anchor();
        relayout();
        restoreAnchor(kept);
        placeCards();
    }
}

bool HistoryRecordsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // A card changed its height: placed again once its build settled.
        if (auto* card = qobject_cast<HistoryItem*>(watched)) {
            m_remeasure.insert(card->params().download.id);
            if (!m_remeasureQueued) {
                m_remeasureQueued = true;
                QTimer::singleShot(0, this, &HistoryRecordsView::remeasureQueued);
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void HistoryRecordsView::remeasureQueued() {
    m_remeasureQueued = false;
    const QSet<QString> ids = std::exchange(m_remeasure, {});
    QList<std::pair<int, int>> changes;
    for (const QString& id : ids) {
        HistoryItem* card = m_cards.value(id);
        const int index = indexOf(id);
        if (!card || index < 0 || index >= m_placement.count()) {
            continue;
        }
        const int height = measure(index, card);
        if (height != m_placement.height(index)) {
            changes.append({index, height});
        }
    }
    if (changes.isEmpty()) {
        return;
    }
    applyHeights(changes);
    scheduleBuildAhead();
}

int HistoryRecordsView::measure(int index, HistoryItem* card) {
    const DownloadHistoryModel& record = m_records.downloads.at(index);
    const int height = card->heightForWidth(m_placement.frame().cellWidth);
    m_measured.insert(record.id, {signatureOf(record), height});
    const int kind = kindOf(record, m_records.isSelectionMode);
    if (!m_typicalHeights.contains(kind)) {
        m_typicalHeights.insert(kind, height);
    }
    return height;
}

int HistoryRecordsView::estimatedHeight(int index) const {
    const DownloadHistoryModel& record = m_records.downloads.at(index);
    const auto found = m_measured.constFind(record.id);
    if (found != m_measured.constEnd() && found->signature == signatureOf(record)) {
        return found->height;
    }
    return m_typicalHeights.value(kindOf(record, m_records.isSelectionMode), kFallbackHeight);
}

bool HistoryRecordsView::keepsCard(HistoryItem* card) const {
    // An open preview (its player with it) and the keyboard's place survive scrolling away.
    if (card->showVideoPreview() || card->showAudioPreview()) {
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == card || card->isAncestorOf(focus));
}

HistoryCardPlacement::Frame HistoryRecordsView::currentFrame() const {
    const int areaWidth = qMin(viewport()->width(), kMaxContentWidth);
    const int inner = qMax(0, areaWidth - 2 * kPadding);
    const int columns = qMax(1, m_choice.columns);
    HistoryCardPlacement::Frame frame;
    frame.kind = m_choice.kind;
    frame.columns = columns;
    frame.left = qMax(0, (viewport()->width() - areaWidth) / 2) + kPadding;
    frame.rightToLeft = layoutDirection() == Qt::RightToLeft;
    frame.cellWidth = m_choice.kind == HistoryLayoutChoice::Kind::List
                          ? inner
                          : qMax(1, (inner - kColumnGap * (columns - 1)) / columns);
    return frame;
}

void HistoryRecordsView::relayout() {
    const HistoryCardPlacement::Frame frame = currentFrame();
    if (frame.cellWidth != m_placement.frame().cellWidth) {
        m_measured.clear();
        m_typicalHeights.clear();
    }
    // Heights of what exists first, so the estimates of the others follow them.
    m_placement.reset(frame, {});
    const int count = int(m_order.size());
    QList<int> heights(count, -1);
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        const int index = indexOf(it.key());
        if (it.value() && index >= 0) {
            heights[index] = measure(index, it.value());
        }
    }
    for (int i = 0; i < count; ++i) {
        if (heights[i] < 0) {
            heights[i] = estimatedHeight(i);
        }
    }
    m_placement.reset(frame, heights);
    resizeCanvas();
}

void HistoryRecordsView::resizeCanvas() {
    const QSize size(viewport()->width(), m_placement.contentHeight() + kPadding);
    if (m_canvas->size() == size) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    // A view at the end stays at the end while the cards there and above are measured and the
    // end moves: whoever went to the last card keeps it in sight.
    const bool atEnd = before > 0 && before == bar->maximum();
    m_placing = true;
    m_canvas->resize(size);
    if (atEnd) {
        bar->setValue(bar->maximum());
    }
    m_placing = false;
    if (bar->value() != before) {
        // A shorter canvas moved the view up: what shows there is built on the next turns.
        scheduleBuildAhead();
    }
}

HistoryRecordsView::Anchor HistoryRecordsView::anchor() const {
    const int scrollTop = verticalScrollBar()->value();
    if (scrollTop <= 0) {
        return {};
    }
    Anchor found;
    int bestIndex = -1;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        HistoryItem* card = it.value();
        const int index = indexOf(it.key());
        if (!card || index < 0 || card->geometry().bottom() < scrollTop) {
            continue;
        }
        if (bestIndex < 0 || index < bestIndex) {
            bestIndex = index;
            found = {it.key(), card->geometry().top() - scrollTop};
        }
    }
    return found;
}

void HistoryRecordsView::restoreAnchor(const Anchor& kept) {
    const int index = kept.id.isEmpty() ? -1 : indexOf(kept.id);
    if (index < 0 || index >= m_placement.count()) {
        return;
    }
    m_placing = true;
    verticalScrollBar()->setValue(m_placement.place(index).top() - kept.offset);
    m_placing = false;
}

std::pair<int, int> HistoryRecordsView::bandAround(double margin) const {
    const int viewHeight = qMax(200, viewport()->height());
    const int top = verticalScrollBar()->value();
    const int extra = int(viewHeight * margin);
    return {top - extra, top + viewHeight + extra};
}

void HistoryRecordsView::onScrolled() {
    placeCards();
    scheduleBuildAhead();
}

void HistoryRecordsView::placeCards() {
    const std::pair<int, int> keep = bandAround(kReleaseMargin);
    const QList<QString> ids = m_cards.keys();
    for (const QString& id : ids) {
        HistoryItem* card = m_cards.value(id);
        const int index = indexOf(id);
        if (!card || index < 0 || index >= m_placement.count()) {
            m_cards.remove(id);
            continue;
        }
        const QRect place = m_placement.place(index);
        if (!meets(place, keep) && !keepsCard(card)) {
            m_cards.remove(id);
            card->hide();
            card->deleteLater();
            continue;
        }
        if (card->geometry() != place) {
            card->setGeometry(place);
        }
    }
    // The masonry places its cards only when asked for them, so its height past the last
    // placed card is an estimate; once the end is placed it is exact, and the scroll range
    // must follow or the lowest card stays out of reach.
    resizeCanvas();
}

void HistoryRecordsView::applyHeights(const QList<std::pair<int, int>>& changes) {
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() > 0 && bar->value() == bar->maximum();
    const Anchor kept = anchor();
    for (const auto& [index, height] : changes) {
        m_placement.setHeight(index, height);
    }
    resizeCanvas();
    if (!atEnd) {
        restoreAnchor(kept);
    }
    placeCards();
}

void HistoryRecordsView::scheduleBuildAhead() {
    if (!m_buildTimer.isActive()) {
        m_buildTimer.start();
    }
}

bool HistoryRecordsView::buildMissing(Building what, qint64 budgetMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Nearest first: the visible range top down, then the range below it, then above it.
        const std::pair<int, int> visible = bandAround(0);
        const auto [first, last] = m_placement.indicesMeeting(visible.first, visible.second);
        resizeCanvas();
        int next = -1;
        for (int i = first; i < last && next < 0; ++i) {
            if (!m_cards.contains(m_order[i]) && meets(m_placement.place(i), visible)) {
                next = i;
            }
        }
        if (next < 0 && what == Building::Ahead) {
            const std::pair<int, int> ahead = bandAround(kBuildMargin);
            const auto [aheadFirst, aheadLast] = m_placement.indicesMeeting(ahead.first, ahead.second);
            resizeCanvas();
            for (int i = last; i < aheadLast && next < 0; ++i) {
                if (!m_cards.contains(m_order[i]) && meets(m_placement.place(i), ahead)) {
                    next = i;
                }
            }
            for (int i = qMin(first, aheadLast) - 1; i >= aheadFirst && next < 0; --i) {
                if (!m_cards.contains(m_order[i]) && meets(m_placement.place(i), ahead)) {
                    next = i;
                }
            }
        }
        if (next < 0) {
            return false;
        }
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs) {
            return true;
        }
        HistoryItem* card = buildCard(next);
        card->setGeometry(m_placement.place(next));
        const int height = measure(next, card);
        if (height != m_placement.height(next)) {
            applyHeights({{next, height}});
        }
        card->show();
    }
}
