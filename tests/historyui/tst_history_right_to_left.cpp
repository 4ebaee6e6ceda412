/*
 * Checks that a HistoryPage, switched to Arabic, starts its grid or masonry at the right edge, and
 * starts at the left again once switched back to English. Data rows cover widths 640 and 960, each
 * theme, and both the collapsed (masonry) and expanded (grid) page. Each row records the kind and
 * column count that HistoryLayout::choose gives for those inputs. The test seeds seven records,
 * loads them through the cubit, and compares the records view's layout choice with that row. It
 * then checks the first row of cards in both directions.
 */
#include <QTest>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/history_page.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "support/direction_checks.h"
#include "support/history_views.h"
#include "support/history_world.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

using Kind = HistoryLayoutChoice::Kind;
// Lets the data columns and QFETCH carry a Kind value.
Q_DECLARE_METATYPE(HistoryLayoutChoice::Kind)

// History in Arabic: the grid and the masonry start at the reading side, so the newest record
// heads the right column and the next ones follow to its left; back in English they start at
// the left again. With KLIPVANE_SCREENSHOT_DIR set, each arrangement is also written there as
// a PNG.
class HistoryRightToLeftTest : public QObject {
    Q_OBJECT
    std::unique_ptr<HistoryWorld> m_world;
    std::unique_ptr<HistoryCubit> m_cubit;
    std::unique_ptr<ViewHarness> m_window;

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
        HistoryViews::useFakeMedia();
    }
    void cleanupTestCase() { HistoryViews::resetMedia(); }
    void init() {
        m_world = std::make_unique<HistoryWorld>();
        m_cubit = std::make_unique<HistoryCubit>();
    }
    void cleanup() {
        // Teardown runs in reverse order of creation: the window, which was given the cubit, goes
        // before the cubit, and both go before the world.
        m_window.reset();
        m_cubit.reset();
        m_world.reset();
        // Repeats the preparation from initTestCase so that each row starts from the same state.
        prepareViewTests();
    }

    void newestAtTheReadingSide_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("columns");
        ViewRows::forEachWidthAndTheme(
            [](int width, bool dark) {
                for (const bool collapsed : {true, false}) {
                    // The expected kind and columns are fixed here for each row, and the test
                    // compares them with what the view chooses.
                    const HistoryLayoutChoice choice = HistoryLayout::choose(collapsed, width);
                    QTest::addRow("%d %s %s", width, ViewRows::themeName(dark),
                                  collapsed ? "masonry" : "grid")
                        << width << dark << collapsed << choice.kind << choice.columns;
                }
            },
            {640, 960});
    }
    void newestAtTheReadingSide() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, collapsed);
        QFETCH(Kind, kind);
        QFETCH(int, columns);
        for (int i = 0; i < 7; ++i) {
            // Id "1" gets 7 as its second argument and id "7" gets 1; checkRow expects id "1" to
            // head the cards.
            m_world->addRecord(QString::number(i + 1), 7 - i);
        }
        m_window = HistoryViews::shownWith(m_cubit.get(), QSize(width, 760));
        m_window->useTheme(dark);
        DirectionChecks::useLanguage(m_window->window.get(), QStringLiteral("ar"));
        auto* page = new HistoryPage(collapsed, {}, {});
        m_window->host->setPage(page);
        page->show();
        // Blocks until the load finishes, so the cards exist before they are inspected.
        TestTasks::waitFor(m_cubit->loadDownloads());
        settleViews();
        HistoryRecordsView* records = page->recordsView();
        QCOMPARE(records->layoutChoice().kind, kind);
        QCOMPARE(records->layoutChoice().columns, columns);
        m_window->shot(QStringLiteral("rtl-history-%1-%2-%3.png")
                           .arg(collapsed ? "masonry" : "grid")
                           .arg(width)
                           .arg(ViewRows::themeName(dark)));

        const auto checkRow = [&](bool rightToLeft) {
            const QList<HistoryItem*> cards = records->cards();
            // There must be at least as many cards as columns, because the loop below reads
            // cards[i + 1] up to index columns - 1.
            QVERIFY(cards.size() >= columns);
            QCOMPARE(cards.first()->params().download.id, QStringLiteral("1"));
            // A list has a single column, so only the leading card's id is checked.
            if (kind == Kind::List) {
                return;
            }
            for (int i = 0; i + 1 < columns; ++i) {
                const QRect here = cards[i]->geometry();
                const QRect next = cards[i + 1]->geometry();
                QCOMPARE(here.top(), next.top());
                // With two columns in Arabic, card 1's right edge must lie left of card 0's left
                // edge; in English it is the other way round.
                QVERIFY2(rightToLeft ? next.right() < here.left() : here.right() < next.left(),
                         qPrintable(QStringLiteral("card %1 at %2, card %3 at %4")
                                        .arg(i)
                                        .arg(here.left())
                                        .arg(i + 1)
                                        .arg(next.left())));
            }
            // The first column lies against the reading side of the cards' area.
            const int area = records->viewport()->width();
            const QRect first = cards.first()->geometry();
            // Comparing the first card's centre with half the viewport width shows which edge it
            // sits against.
            QVERIFY(rightToLeft ? first.center().x() > area / 2 : first.center().x() < area / 2);
        };
        checkRow(true);

        // Switching back on the same page and cards checks that the layout follows a language
        // change while the page is open.
        DirectionChecks::useLanguage(m_window->window.get(), QStringLiteral("en"));
        settleViews();
        checkRow(false);
    }
};

QTEST_MAIN(HistoryRightToLeftTest)
#include "tst_history_right_to_left.moc"
