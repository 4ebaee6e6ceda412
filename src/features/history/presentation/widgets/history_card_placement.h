#pragma once

#include <QList>
#include <QRect>
#include <array>
#include <utility>

#include "features/history/presentation/widgets/history_layout.h"

// Where each history card goes in the scrolled content, kept up to date one card at a time so
// that scrolling a long history costs the same as a short one. In the list and the row grid a
// height change updates running sums over the cards (or rows) in O(log n), and the cards that
// meet a band are found by a search over them. In the masonry grid each card goes to the
// shortest column so far, so a change reaches every later card: those are placed again only
// when a place at or past them is asked for, and the content's height past the last placed
// card is estimated from the heights still to come.
//
// Indices are record positions; heights are the cards' heights at the cell width.
class HistoryCardPlacement {
public:
    struct Frame {
        HistoryLayoutChoice::Kind kind = HistoryLayoutChoice::Kind::List;
        int columns = 1;
        // The x of the leftmost column and the width of every card.
        int left = 0;
        int cellWidth = 0;
        // The first column is the rightmost: the records start at the reading side.
        bool rightToLeft = false;

        bool operator==(const Frame&) const = default;
    };

    // Starts over with these cards (linear in their number).
    void reset(const Frame& frame, const QList<int>& heights);
    const Frame& frame() const { return m_frame; }
    int count() const { return int(m_heights.size()); }
    int height(int index) const { return m_heights[index]; }
    void setHeight(int index, int height);

    QRect place(int index);
    // From the content's top to below the last card or row and its gap (the padding at the
    // bottom not counted), as HistoryLayout spaces them.
    int contentHeight();
    // [first, last): every card whose place meets the rows [top, bottom] lies in it; a few
    // neighbours that do not may lie in it too.
    std::pair<int, int> indicesMeeting(int top, int bottom);

private:
    // Prefix sums with point updates (a Fenwick tree).
    class RunningSums {
    public:
        void reset(const QList<int>& values);
        void add(int index, int delta);
        // The sum of the first `count` values.
        qint64 sumOf(int count) const;
        qint64 total() const { return m_total; }
        // The largest count whose sum is at most `limit` (0 when the first value exceeds it).
        int countWithin(qint64 limit) const;
        int size() const { return int(m_tree.size()) - 1; }

    private:
        QList<qint64> m_tree;
        qint64 m_total = 0;
        int m_highBit = 0;
    };

    static constexpr int kMaxColumns = 3;
    using Bottoms = std::array<int, kMaxColumns>;

    int columns() const;
    // The x of a column (0: the one the records start in).
    int columnLeft(int column) const;
    int rowHeightOf(int row) const;
    // Masonry: places the cards up to `index` (inclusive) that are not placed yet.
    void placeMasonryThrough(int index);
    int masonryTop(int index) const;

    Frame m_frame;
    QList<int> m_heights;
    // Running sums over the card heights (list; masonry, for its estimate of what is not placed
    // yet) or over the row heights with their gap (row grid).
    RunningSums m_sums;
    QList<int> m_rowHeights;
    // Masonry: the column of each placed card and the column bottoms before it; cards from
    // m_placedCount on wait to be placed.
    QList<qint8> m_column;
    QList<Bottoms> m_bottomsBefore;
    int m_placedCount = 0;
    int m_maxHeight = 0;
};
