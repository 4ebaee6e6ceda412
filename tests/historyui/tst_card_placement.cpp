/*
 * Checks an incremental card placement against a layout recomputed from scratch for the list, row
 * grid and masonry kinds. The anonymous reference places every card in order by the same rules.
 * Each test resets a HistoryCardPlacement with the same frame and heights, then compares places,
 * content height and the index ranges that indicesMeeting returns for bands of the view. Heights
 * change one at a time with only nearby bands asked; right-to-left frames must mirror
 * left-to-right ones; a band at the end must settle the exact height; and masonry must estimate
 * its height before its later cards are placed.
 */
#include <QRandomGenerator>
#include <QTest>

#include "features/history/presentation/widgets/history_card_placement.h"

using Kind = HistoryLayoutChoice::Kind;
// Registers the enum with the meta-type system so addColumn<Kind> and QFETCH can carry it in the
// data rows.
Q_DECLARE_METATYPE(HistoryLayoutChoice::Kind)

using namespace HistoryLayout;

namespace {
// Result of the reference: one rectangle per card, indexed like the heights, and the total height
// of the content.
struct Layout {
    QList<QRect> places;
    int contentHeight = 0;
};

// The places laid out from scratch by the layout rules, card after card.
Layout reference(const HistoryCardPlacement::Frame& frame, const QList<int>& heights) {
    Layout layout;
    const int count = int(heights.size());
    layout.places.resize(count);
    int bottom = kPadding;
    // Horizontal distance between the left edges of neighbouring columns.
    const int step = frame.cellWidth + kColumnGap;
    switch (frame.kind) {
        // A list stacks cards with no gap from kPadding down, so heights {100, 150} give tops
        // kPadding and kPadding + 100 and a content height of kPadding + 250.
        case Kind::List:
            for (int i = 0; i < count; ++i) {
                layout.places[i] = QRect(frame.left, bottom, frame.cellWidth, heights[i]);
                bottom += heights[i];
            }
            break;
        case Kind::RowGrid:
            // gridRows yields one entry per row with one optional index per column; an empty slot
            // in a short last row is skipped but still counts for the column offset. Each row
            // advances by its tallest card plus kRowGap, so the content height includes one
            // trailing gap.
            for (const auto& row : gridRows(count, frame.columns)) {
                int rowHeight = 0;
                for (int c = 0; c < row.size(); ++c) {
                    if (row[c]) {
                        layout.places[*row[c]] =
                            QRect(frame.left + c * step, bottom, frame.cellWidth, heights[*row[c]]);
                        rowHeight = qMax(rowHeight, heights[*row[c]]);
                    }
                }
                bottom += rowHeight + kRowGap;
            }
            break;
        case Kind::Masonry: {
            // masonryColumnsFor picks a column for each card; each column's bottom starts at
            // kPadding and grows by the card's height plus kMasonryGap, so the content height is
            // the tallest column including its trailing gap, and kPadding when there are no cards.
            const QList<int> columns = masonryColumnsFor(heights, frame.columns, kMasonryGap);
            QList<int> bottoms(frame.columns, kPadding);
            for (int i = 0; i < count; ++i) {
                layout.places[i] =
                    QRect(frame.left + columns[i] * step, bottoms[columns[i]], frame.cellWidth, heights[i]);
                bottoms[columns[i]] += heights[i] + kMasonryGap;
            }
            for (int b : bottoms) {
                bottom = qMax(bottom, b);
            }
            break;
        }
    }
    layout.contentHeight = bottom;
    return layout;
}

// Inclusive overlap: QRect::bottom() is top + height − 1, so a card with top 100 and height 50
// meets a band whose top is 149 but not one whose top is 150.
bool meets(const QRect& place, int top, int bottom) {
    return place.bottom() >= top && place.top() <= bottom;
}
}  // namespace

class CardPlacementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 501 cards in 2 columns and 500 in 3 leave a partial last row for the row grids; the single
    // card and the empty rows test the edges.
    void matchesTheLayoutFromScratch_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("count");
        QTest::newRow("list") << Kind::List << 1 << 500;
        QTest::newRow("row grid 2") << Kind::RowGrid << 2 << 501;
        QTest::newRow("row grid 3") << Kind::RowGrid << 3 << 500;
        QTest::newRow("masonry 2") << Kind::Masonry << 2 << 500;
        QTest::newRow("masonry 3") << Kind::Masonry << 3 << 499;
        QTest::newRow("one card") << Kind::Masonry << 3 << 1;
        QTest::newRow("empty list") << Kind::List << 1 << 0;
        QTest::newRow("empty grid") << Kind::RowGrid << 3 << 0;
    }

    // Places, the content's height and the cards meeting any band stay those of a layout made
    // from scratch while heights change one by one, wherever they change and whatever was
    // asked before.
    void matchesTheLayoutFromScratch() {
        QFETCH(Kind, kind);
        QFETCH(int, columns);
        QFETCH(int, count);
        // The seed depends on the row's data, so each row is repeatable yet different; the first
        // heights fall in 90..289.
        QRandomGenerator random(7 + count + columns);
        const HistoryCardPlacement::Frame frame{kind, columns, 24, 230};
        QList<int> heights(count);
        for (int& h : heights) {
            h = 90 + random.bounded(200);
        }
        HistoryCardPlacement placement;
        placement.reset(frame, heights);

        const auto check = [&] {
            const Layout expected = reference(frame, heights);
            const int viewHeight = 700;
            // Bands 700 high start 100 above the content and step by 337, so they overlap and run
            // until 200 past its end; every card lies in more than one band and both ends are
            // asked beyond the content.
            for (int top = -100; top < expected.contentHeight + 200; top += 337) {
                const int bottom = top + viewHeight;
                // The range is half-open, cards first to last − 1, so an empty layout gives first
                // equal to last.
                const auto [first, last] = placement.indicesMeeting(top, bottom);
                QVERIFY(first >= 0 && first <= last && last <= count);
                // Bounds the range size: with 3 columns the limit is 3 × 3 × (700 / 90 + 4) = 99
                // cards, leaving room for the shorter heights set later.
                QVERIFY2(last - first < 3 * columns * (viewHeight / 90 + 4),
                         qPrintable(QStringLiteral("%1..%2").arg(first).arg(last)));
                // Every card the reference puts in the band must be inside the returned range; the
                // range may also hold cards just outside the band.
                for (int i = 0; i < count; ++i) {
                    if (meets(expected.places[i], top, bottom)) {
                        QVERIFY2(i >= first && i < last,
                                 qPrintable(QStringLiteral("card %1 at %2").arg(i).arg(top)));
                    }
                }
                for (int i = first; i < last; ++i) {
                    QCOMPARE(placement.place(i), expected.places[i]);
                }
            }
            // After the band checks, every card and then the content height must equal the
            // reference, whether or not the bands reached them.
            for (int i = 0; i < count; ++i) {
                QCOMPARE(placement.place(i), expected.places[i]);
            }
            QCOMPARE(placement.contentHeight(), expected.contentHeight);
        };
        check();
        // Skipped for an empty layout, which has no index to change; new heights fall in 60..359,
        // so cards can grow or shrink against their first heights.
        for (int round = 0; round < 40 && count > 0; ++round) {
            const int index = random.bounded(count);
            heights[index] = 60 + random.bounded(300);
            placement.setHeight(index, heights[index]);
            // Asked only near the change, as a scroll step asks.
            const QRect near = placement.place(index);
            placement.indicesMeeting(near.top() - 700, near.bottom() + 700);
            // Full checks run only in every tenth round and at the end, so most changes are
            // followed only by the nearby ask.
            if (round % 10 == 9) {
                check();
            }
        }
        check();
    }

    void rightToLeftStartsAtTheRight_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("columns");
        QTest::newRow("list") << Kind::List << 1;
        QTest::newRow("row grid 2") << Kind::RowGrid << 2;
        QTest::newRow("row grid 3") << Kind::RowGrid << 3;
        QTest::newRow("masonry 2") << Kind::Masonry << 2;
        QTest::newRow("masonry 3") << Kind::Masonry << 3;
    }

    // Right to left the records start in the rightmost column: each card's place is the mirror
    // of its left-to-right place across the cards' area, at the same height.
    void rightToLeftStartsAtTheRight() {
        QFETCH(Kind, kind);
        QFETCH(int, columns);
        const HistoryCardPlacement::Frame frame{kind, columns, 24, 230};
        // Same frame except for the direction, so any difference between the two placements comes
        // from rightToLeft alone.
        HistoryCardPlacement::Frame mirrored = frame;
        mirrored.rightToLeft = true;
        QList<int> heights;
        // Deterministic heights 90..239 that vary from card to card, so columns and rows end at
        // different heights.
        for (int i = 0; i < 40; ++i) {
            heights << 90 + (i * 37) % 150;
        }
        HistoryCardPlacement ltr;
        ltr.reset(frame, heights);
        HistoryCardPlacement rtl;
        rtl.reset(mirrored, heights);
        // A list shows one column whatever columns holds, so its area is one cell wide.
        const int shown = kind == Kind::List ? 1 : columns;
        // Right edge of the cards' area, one past its last pixel: with two columns of width w and
        // gap g starting at L it is L + 2w + g.
        const int areaRight = frame.left + shown * frame.cellWidth + (shown - 1) * HistoryLayout::kColumnGap;
        for (int i = 0; i < heights.size(); ++i) {
            const QRect left = ltr.place(i);
            const QRect right = rtl.place(i);
            QCOMPARE(right.top(), left.top());
            QCOMPARE(right.size(), left.size());
            // The right-to-left left edge lies as far from the area's left as the left-to-right
            // right edge lies from the area's right; with two columns a card at L moves to L + w +
            // g.
            QCOMPARE(right.left() - frame.left, areaRight - (left.left() + left.width()));
        }
        QCOMPARE(rtl.contentHeight(), ltr.contentHeight());
        if (shown > 1) {
            // Card 0 must take the rightmost column and end flush with the area's right edge.
            QVERIFY(rtl.place(0).left() > rtl.place(1).left());
            QCOMPARE(rtl.place(0).left() + rtl.place(0).width(), areaRight);
        }
    }

    // Counts around a thousand vary count modulo the column count, and each count runs with equal
    // and with random heights.
    void endIsExactOncePlaced_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("unequal");
        const struct {
            const char* name;
            Kind kind;
            int columns;
            QList<int> counts;
        } layouts[] = {
            {"list", Kind::List, 1, {999, 1000, 1001}},
            {"row grid 2", Kind::RowGrid, 2, {999, 1000, 1001}},
            {"row grid 3", Kind::RowGrid, 3, {999, 1000, 1001}},
            {"masonry 2", Kind::Masonry, 2, {999, 1000, 1001}},
            {"masonry 3", Kind::Masonry, 3, {999, 1000, 1001, 1002}},
        };
        for (const auto& layout : layouts) {
            for (int count : layout.counts) {
                for (bool unequal : {false, true}) {
                    QTest::addRow("%s x %d, %s", layout.name, count, unequal ? "unequal" : "equal")
                        << layout.kind << layout.columns << count << unequal;
                }
            }
        }
    }

    // A view scrolled to the end of the height it was given asks for the cards there; that one
    // ask places the end, after which the height is that of the layout made from scratch, and
    // at the end of that height the lowest card lies wholly in the band on screen.
    void endIsExactOncePlaced() {
        QFETCH(Kind, kind);
        QFETCH(int, columns);
        QFETCH(int, count);
        QFETCH(bool, unequal);
        QRandomGenerator random(11 + count);
        QList<int> heights(count, 140);
        if (unequal) {
            for (int& h : heights) {
                h = 80 + random.bounded(240);
            }
            heights.last() = 400;  // a tall last card, wherever it lands
        }
        const HistoryCardPlacement::Frame frame{kind, columns, 16, 220};
        const Layout expected = reference(frame, heights);
        HistoryCardPlacement placement;
        placement.reset(frame, heights);
        const int viewHeight = 600;
        // The band a view shows when scrolled to the bottom: the content plus a bottom kPadding,
        // clamped to start at 0 when the canvas is shorter than the view.
        const auto endBand = [&] {
            const int canvas = placement.contentHeight() + kPadding;
            return std::pair{qMax(0, canvas - viewHeight), canvas};
        };
        // Taken from the height known before any ask, which may still be an estimate.
        const auto [top, bottom] = endBand();
        const auto [first, last] = placement.indicesMeeting(top, bottom);
        // That one ask must reach the last card and leave the exact content height.
        QCOMPARE(last, count);
        QCOMPARE(placement.contentHeight(), expected.contentHeight);

        // The band recomputed from the now exact height.
        const auto [finalTop, finalBottom] = endBand();
        const QRect screen(frame.left, finalTop, frame.cellWidth * columns + kColumnGap * (columns - 1),
                           finalBottom - finalTop);
        // The card reaching lowest; on equal bottoms the first index wins because the comparison
        // is strict.
        int lowest = 0;
        for (int i = 1; i < count; ++i) {
            if (expected.places[i].bottom() > expected.places[lowest].bottom()) {
                lowest = i;
            }
        }
        // The last index need not be the lowest card in a grid or masonry layout, so both are
        // checked for an exact place wholly on screen.
        for (int i : {lowest, count - 1}) {
            QCOMPARE(placement.place(i), expected.places[i]);
            QVERIFY2(screen.contains(placement.place(i)),
                     qPrintable(QStringLiteral("card %1 ends at %2, the band at %3")
                                    .arg(i)
                                    .arg(placement.place(i).bottom())
                                    .arg(finalBottom)));
        }
        const auto [firstThere, lastThere] = placement.indicesMeeting(finalTop, finalBottom);
        QVERIFY(firstThere <= lowest && lowest < lastThere);
    }

    // Before the masonry grid has placed its later cards, its height is estimated from the
    // heights still to come: never shorter than what is placed, within a card of the truth.
    void masonryEstimatesWhatIsNotPlacedYet() {
        const HistoryCardPlacement::Frame frame{Kind::Masonry, 3, 16, 240};
        QList<int> heights(3000, 150);
        HistoryCardPlacement placement;
        placement.reset(frame, heights);
        const int truth = reference(frame, heights).contentHeight;
        // Right after reset the estimate may be off by at most one card of 150 plus a gap.
        QVERIFY2(qAbs(placement.contentHeight() - truth) <= 150 + kMasonryGap,
                 qPrintable(QStringLiteral("%1 against %2").arg(placement.contentHeight()).arg(truth)));
        placement.indicesMeeting(0, 800);  // places only the first cards
        // The tolerance widens to the changed card's 400 plus a gap, since every later card may
        // shift by the change.
        placement.setHeight(5, 400);
        heights[5] = 400;
        const int estimate = placement.contentHeight();
        const int exact = reference(frame, heights).contentHeight;
        QVERIFY2(qAbs(estimate - exact) <= 400 + kMasonryGap,
                 qPrintable(QStringLiteral("%1 against %2").arg(estimate).arg(exact)));
        // Asking for the last card's place must give its exact reference place, after which the
        // height is exact too.
        QCOMPARE(placement.place(2999), reference(frame, heights).places[2999]);
        QCOMPARE(placement.contentHeight(), exact);
    }
};

QTEST_MAIN(CardPlacementTest)
#include "tst_card_placement.moc"
