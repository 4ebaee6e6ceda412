/*
 * Pure arithmetic for the history screen: which layout a width gets, the row-grid cells, each
 * masonry card's column and the folder grid's tiles; results depend only on the arguments.
 */
#include "features/history/presentation/widgets/history_layout.h"

namespace HistoryLayout {

// The 32 px of padding comes off first: 800 leaves 768, so 3 columns.
int masonryColumns(int width) {
    const int inner = width - 2 * kPadding;
    if (inner >= 748) {
        return 3;
    }
    if (inner >= 494) {
        return 2;
    }
    return 1;
}

HistoryLayoutChoice choose(bool staggered, int width) {
    if (staggered) {
        const int columns = masonryColumns(width);
        if (columns >= 2) {
            return {HistoryLayoutChoice::Kind::Masonry, columns, 50};
        }
        return {HistoryLayoutChoice::Kind::List, 1, 56};
    }
    if (width >= 860) {
        return {HistoryLayoutChoice::Kind::RowGrid, width >= 1200 ? 3 : 2, 50};
    }
    return {HistoryLayoutChoice::Kind::List, 1, 56};
}

QList<QList<std::optional<int>>> gridRows(int count, int columns) {
    QList<QList<std::optional<int>>> rows;
    if (columns <= 0) {
        return rows;
    }
    // Ceiling division: 5 records in 2 columns make 3 rows, the last [4, empty]; 0 records make
    // none.
    const int rowCount = (count + columns - 1) / columns;
    for (int r = 0; r < rowCount; ++r) {
        QList<std::optional<int>> row;
        for (int i = 0; i < columns; ++i) {
            const int index = r * columns + i;
            row.append(index < count ? std::optional<int>(index) : std::nullopt);
        }
        rows.append(row);
    }
    return rows;
}

QList<int> masonryColumnsFor(const QList<int>& heights, int columns, int gap) {
    QList<int> placement;
    // Strict < keeps the leftmost column on a tie; heights 100, 50, 80 in 2 columns with gap 12 go
    // to columns 0, 1, 1.
    QList<int> columnHeights(qMax(1, columns), 0);
    for (int height : heights) {
        int best = 0;
        for (int c = 1; c < columnHeights.size(); ++c) {
            if (columnHeights[c] < columnHeights[best]) {
                best = c;
            }
        }
        placement.append(best);
        columnHeights[best] += height + gap;
    }
    return placement;
}

int folderGridColumns(int innerWidth) {
    const int step = kFolderTileMaxWidth + kFolderGridGap;
    // Ceiling of the width over 356 per tile, at least 1: 1000 gives 3 columns, then (1000 - 32) /
    // 3 = 322 wide each.
    return qMax(1, (qMax(0, innerWidth) + step - 1) / step);
}

int folderTileWidth(int innerWidth, int columns) {
    const int n = qMax(1, columns);
    return qMax(0, (innerWidth - kFolderGridGap * (n - 1)) / n);
}

}  // namespace HistoryLayout
