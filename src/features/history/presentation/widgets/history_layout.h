#pragma once

#include <QList>
#include <optional>

// How the history screen lays its cards out for a width.
struct HistoryLayoutChoice {
    enum class Kind { List, RowGrid, Masonry };
    Kind kind = Kind::List;
    int columns = 1;
    int thumbnailSize = 56;

    bool operator==(const HistoryLayoutChoice&) const = default;
};

namespace HistoryLayout {

inline constexpr int kPadding = 16;
inline constexpr int kMaxContentWidth = 1180;
inline constexpr int kColumnGap = 14;
inline constexpr int kRowGap = 14;
inline constexpr int kMasonryGap = 12;
inline constexpr int kChipStripHeight = 60;

// Masonry columns for the width given to the grid: 3 from 748 + 32, 2 from 494 + 32, else 1.
int masonryColumns(int width);

// With the sidebar collapsed (staggered): masonry with 2 or 3 columns, else the list; with it
// expanded: a row grid from 860 (3 columns from 1200), else the list. `width` is the widest
// the content area offers, before the content's own limit.
HistoryLayoutChoice choose(bool staggered, int width);

// The row grid: ceil(n / columns) rows of `columns` cells; a cell past the last record is empty.
QList<QList<std::optional<int>>> gridRows(int count, int columns);

// The masonry placement: each card in order goes to the shortest column so far (the leftmost
// on a tie). Returns the column of every card.
QList<int> masonryColumnsFor(const QList<int>& heights, int columns, int gap = kMasonryGap);

// The folder grid: tiles of a fixed height, at most kFolderTileMaxWidth wide, in as many
// columns as that needs (at least one); `innerWidth` is the width inside the grid's padding.
inline constexpr int kFolderTileMaxWidth = 340;
inline constexpr int kFolderTileHeight = 204;
inline constexpr int kFolderGridGap = 16;
int folderGridColumns(int innerWidth);
// The width of one tile: the row's width without the gaps, shared equally.
int folderTileWidth(int innerWidth, int columns);

}  // namespace HistoryLayout
