/*
 * Computes card rectangles for the history list, row grid and masonry grid from per-card heights.
 * reset takes a Frame and the heights and builds RunningSums, which are prefix sums over card
 * heights or over row heights plus gap. setHeight then updates one card, and place, contentHeight
 * and indicesMeeting read the result. Masonry placement is lazy. Each placed card stores its
 * column and the column bottoms before it, so placing can resume from the last placed card. A
 * height change only lowers m_placedCount.
 */
#include "features/history/presentation/widgets/history_card_placement.h"

#include <algorithm>

using namespace HistoryLayout;
using Kind = HistoryLayoutChoice::Kind;

// Builds the tree in linear time by adding each node into its parent at i + lowest bit of i.
// Example: values [5,3,4] give tree[1]=5, tree[2]=3+5=8, tree[3]=4, so sumOf(3) = tree[3] +
// tree[2] = 12.
void HistoryCardPlacement::RunningSums::reset(const QList<int>& values) {
    const int n = int(values.size());
    m_tree = QList<qint64>(n + 1, 0);
    m_total = 0;
    for (int i = 1; i <= n; ++i) {
        m_tree[i] += values[i - 1];
        m_total += values[i - 1];
        const int parent = i + (i & -i);
        if (parent <= n) {
            m_tree[parent] += m_tree[i];
        }
    }
    // The largest power of two not above n is the first step of countWithin's descent. For n = 0
    // it stays 1, and the next <= n test stops that step.
    m_highBit = 1;
    while (m_highBit * 2 <= n) {
        m_highBit *= 2;
    }
}

void HistoryCardPlacement::RunningSums::add(int index, int delta) {
    m_total += delta;
    const int n = size();
    // The index is 0-based and the tree is 1-based, hence index + 1.
    for (int i = index + 1; i <= n; i += i & -i) {
        m_tree[i] += delta;
    }
}

qint64 HistoryCardPlacement::RunningSums::sumOf(int count) const {
    qint64 sum = 0;
    for (int i = count; i > 0; i -= i & -i) {
        sum += m_tree[i];
    }
    return sum;
}

// A negative limit gives -1 so that callers adding one get 0. The descent relies on non-negative
// values, so prefix sums only grow.
int HistoryCardPlacement::RunningSums::countWithin(qint64 limit) const {
    if (limit < 0) {
        return -1;
    }
    const int n = size();
    int position = 0;
    qint64 rest = limit;
    // Example with [5,3,4] and limit 9: step 2 takes tree[2]=8 (rest 1), step 1 rejects tree[3]=4,
    // so the answer is 2.
    for (int step = m_highBit; step > 0; step /= 2) {
        const int next = position + step;
        if (next <= n && m_tree[next] <= rest) {
            position = next;
            rest -= m_tree[next];
        }
    }
    return position;
}

int HistoryCardPlacement::columns() const {
    // The clamp to 1..kMaxColumns keeps column indices inside the fixed-size Bottoms array.
    return m_frame.kind == Kind::List ? 1 : std::clamp(m_frame.columns, 1, kMaxColumns);
}

int HistoryCardPlacement::rowHeightOf(int row) const {
    const int c = columns();
    // The last row may be partial, so the end is clamped to the card count.
    const int end = std::min(count(), (row + 1) * c);
    int height = 0;
    for (int i = row * c; i < end; ++i) {
        height = std::max(height, m_heights[i]);
    }
    return height;
}

void HistoryCardPlacement::reset(const Frame& frame, const QList<int>& heights) {
    m_frame = frame;
    m_heights = heights;
    m_maxHeight = heights.isEmpty() ? 0 : *std::max_element(heights.cbegin(), heights.cend());
    m_rowHeights.clear();
    m_column.clear();
    m_bottomsBefore.clear();
    m_placedCount = 0;
    switch (frame.kind) {
        case Kind::List:
        case Kind::Masonry:
            m_sums.reset(heights);
            break;
        case Kind::RowGrid: {
            const int c = columns();
            // Rows round up: 5 cards in 2 columns make 3 rows.
            const int rows = (count() + c - 1) / c;
            m_rowHeights.resize(rows);
            QList<int> units(rows);
            for (int r = 0; r < rows; ++r) {
                m_rowHeights[r] = rowHeightOf(r);
                units[r] = m_rowHeights[r] + kRowGap;
            }
            m_sums.reset(units);
            break;
        }
    }
    if (frame.kind == Kind::Masonry) {
        // Arrays are sized for every card, but nothing is placed until place or indicesMeeting
        // asks.
        m_column.resize(count());
        m_bottomsBefore.resize(count());
    }
}

void HistoryCardPlacement::setHeight(int index, int height) {
    const int old = m_heights[index];
    if (old == height) {
        return;
    }
    m_heights[index] = height;
    // The maximum only grows, so after a shrink it is an upper bound; that only widens
    // indicesMeeting's masonry range.
    m_maxHeight = std::max(m_maxHeight, height);
    switch (m_frame.kind) {
        case Kind::List:
            m_sums.add(index, height - old);
            break;
        case Kind::RowGrid: {
            const int row = index / columns();
            // The row's tallest card is recomputed, and only the row's change is added to the
            // sums.
            const int rowHeight = rowHeightOf(row);
            m_sums.add(row, rowHeight - m_rowHeights[row]);
            m_rowHeights[row] = rowHeight;
            break;
        }
        case Kind::Masonry:
            m_sums.add(index, height - old);
            // Its own place stays; every later card may move.
            m_placedCount = std::min(m_placedCount, index + 1);
            break;
    }
}

void HistoryCardPlacement::placeMasonryThrough(int index) {
    const int c = columns();
    Bottoms bottoms{};
    if (m_placedCount == 0) {
        // The first card starts every column at the top padding; otherwise the bottoms after the
        // last placed card are rebuilt from its stored state.
        bottoms.fill(kPadding);
    } else {
        const int previous = m_placedCount - 1;
        bottoms = m_bottomsBefore[previous];
        bottoms[m_column[previous]] += m_heights[previous] + kMasonryGap;
    }
    for (int i = m_placedCount; i <= index; ++i) {
        m_bottomsBefore[i] = bottoms;
        int best = 0;
        // Ties go to the lowest column, since only a strictly shorter column replaces best.
        for (int k = 1; k < c; ++k) {
            if (bottoms[k] < bottoms[best]) {
                best = k;
            }
        }
        m_column[i] = qint8(best);
        bottoms[best] += m_heights[i] + kMasonryGap;
    }
    m_placedCount = std::max(m_placedCount, index + 1);
}

int HistoryCardPlacement::masonryTop(int index) const {
    return m_bottomsBefore[index][m_column[index]];
}

int HistoryCardPlacement::columnLeft(int column) const {
    const int shown = m_frame.rightToLeft ? columns() - 1 - column : column;
    return m_frame.left + shown * (m_frame.cellWidth + kColumnGap);
}

QRect HistoryCardPlacement::place(int index) {
    switch (m_frame.kind) {
        case Kind::List:
            return {m_frame.left, kPadding + int(m_sums.sumOf(index)), m_frame.cellWidth, m_heights[index]};
        case Kind::RowGrid: {
            const int c = columns();
            // Example: index 5 with 2 columns sits in row 2, column 1, below the sums of rows 0
            // and 1.
            return {columnLeft(index % c), kPadding + int(m_sums.sumOf(index / c)), m_frame.cellWidth,
                    m_heights[index]};
        }
        case Kind::Masonry:
            if (index >= m_placedCount) {
                placeMasonryThrough(index);
            }
            return {columnLeft(m_column[index]), masonryTop(index), m_frame.cellWidth, m_heights[index]};
    }
    return {};
}

int HistoryCardPlacement::contentHeight() {
    if (m_frame.kind != Kind::Masonry) {
        return kPadding + int(m_sums.total());
    }
    const int c = columns();
    Bottoms bottoms{};
    bottoms.fill(kPadding);
    if (m_placedCount > 0) {
        const int last = m_placedCount - 1;
        bottoms = m_bottomsBefore[last];
        bottoms[m_column[last]] += m_heights[last] + kMasonryGap;
    }
    qint64 tallest = kPadding;
    qint64 all = 0;
    for (int k = 0; k < c; ++k) {
        tallest = std::max<qint64>(tallest, bottoms[k]);
        all += bottoms[k];
    }
    const int waiting = count() - m_placedCount;
    if (waiting > 0) {
        // The shortest column takes each next card, so the columns end about level.
        const qint64 rest = m_sums.total() - m_sums.sumOf(m_placedCount) + qint64(waiting) * kMasonryGap;
        // Example: with 2 columns at bottoms 100 and 60 and rest 80, the estimate is (160 + 80 +
        // 1) / 2 = 120, so the tallest becomes 120.
        tallest = std::max(tallest, (all + rest + c - 1) / c);
    }
    return int(tallest);
}

std::pair<int, int> HistoryCardPlacement::indicesMeeting(int top, int bottom) {
    const int n = count();
    // An empty record set or an inverted band gives an empty range.
    if (n == 0 || bottom < top) {
        return {0, 0};
    }
    switch (m_frame.kind) {
        case Kind::List: {
            // countWithin(top) counts the cards that end at or above top, which is the index of
            // the card holding top. Example with heights [5,3,4], padding 0 and band [6,9]: first
            // is 1 and last is 2 + 1 = 3.
            const int first = std::max(0, m_sums.countWithin(qint64(top) - kPadding));
            const int last = std::min(n, m_sums.countWithin(qint64(bottom) - kPadding) + 1);
            return {std::min(first, last), last};
        }
        case Kind::RowGrid: {
            const int c = columns();
            const int rows = m_sums.size();
            const int firstRow = std::max(0, m_sums.countWithin(qint64(top) - kPadding));
            const int lastRow = std::min(rows, m_sums.countWithin(qint64(bottom) - kPadding) + 1);
            // Rows turn into card indices, clamped to n for a partial last row.
            const int last = std::min(n, lastRow * c);
            return {std::min(firstRow * c, last), last};
        }
        case Kind::Masonry: {
            // The tops grow with the index (each card starts on the shortest column).
            while (m_placedCount < n && (m_placedCount == 0 || masonryTop(m_placedCount - 1) <= bottom)) {
                placeMasonryThrough(m_placedCount);
            }
            const auto firstAbove = [this](qint64 limit) {
                int low = 0;
                int high = m_placedCount;
                while (low < high) {
                    const int middle = (low + high) / 2;
                    if (masonryTop(middle) > limit) {
                        high = middle;
                    } else {
                        low = middle + 1;
                    }
                }
                return low;
            };
            const int last = firstAbove(bottom);
            // A card that starts above `top` reaches into the band when it is tall enough.
            const int first = firstAbove(qint64(top) - m_maxHeight);
            return {std::min(first, last), last};
        }
    }
    return {0, 0};
}
