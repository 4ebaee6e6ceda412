// History's folder chip strip in the real window, in English, German and Arabic at 640, 720 and
// 960 px with the sidebar open, in both themes: each side where chips lie past the strip's
// edge shows the edge hint (the chips fade into the page there), and only such a side; the
// hints follow the strip as the wheel moves it; and the wheel turned down moves the strip
// towards its far end in either direction (the left end in Arabic), so Manage comes into view.
// A click on a hint (its chevron or its fade) turns the strip about a page that way and does
// nothing else: the chip half hidden beneath is not pressed. A focused hint that hides hands
// the focus to the chip nearest it, and a chip reached by Tab stands with its ring clear of
// the fades. A strip with its hints is destroyed cleanly (run under the sanitizer build, a use
// of the half torn-down strip stops it).
#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_folder_chip.h"
#include "features/home/presentation/pages/home_page.h"
#include "home_page_world.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/scroll_edge_hint.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/locale_controller.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

namespace {
// The hint of `strip` that stands on `edge`.
ScrollEdgeHint* hintOf(const QAbstractScrollArea* strip, Qt::Edge edge) {
    for (auto* h : strip->findChildren<ScrollEdgeHint*>()) {
        if (h->edge() == edge) {
            return h;
        }
    }
    return nullptr;
}

// A long strip of the kit with its hints, 300 px wide, shown in `direction`; a click on a
// button counts in `pressed`.
struct KitStrip {
    explicit KitStrip(Qt::LayoutDirection direction) {
        frame.setLayoutDirection(direction);
        frame.resize(300, 80);
        strip = new TransparentScrollArea(&frame, Qt::Horizontal);
        strip->setGeometry(0, 0, 300, 80);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ScrollEdgeHint::attach(strip);
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        for (int i = 0; i < 12; ++i) {
            auto* button = new QPushButton(QStringLiteral("Folder %1").arg(i + 1), row);
            QObject::connect(button, &QPushButton::clicked, [this] { ++pressed; });
            layout->addWidget(button);
        }
        strip->setContent(row);
        frame.show();
        QTest::qWaitForWindowExposed(&frame);
        settleViews(3);
    }
    ScrollEdgeHint* hint(Qt::Edge edge) const { return hintOf(strip, edge); }

    QWidget frame;
    TransparentScrollArea* strip = nullptr;
    int pressed = 0;
};
}  // namespace

class ChipStripEdgesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    QScrollArea* m_strip = nullptr;

    void open(const QString& language, int width, bool dark) {
        m_world = HomePageWorld::sampleIn(language, QSize(width, 700), dark, false);
        QTRY_VERIFY(!m_world->page->isSidebarCompact());
        m_world->page->openHistoryTab();
        QTRY_VERIFY((m_strip = m_world->page->findChild<QScrollArea*>(QStringLiteral("historyChipStrip"))));
        QTRY_VERIFY(m_strip->isVisible());
        QTRY_VERIFY(chip(QStringLiteral("historyChipManage")));
        settleViews(6);
    }

    HistoryFolderChip* chip(const QString& name) const {
        for (auto* c : m_strip->findChildren<HistoryFolderChip*>(name)) {
            if (c->isVisible()) {
                return c;
            }
        }
        return nullptr;
    }

    // The chips' span in the strip's viewport now.
    QRect chipsInViewport() const {
        QRect span;
        for (auto* c : m_strip->widget()->findChildren<HistoryFolderChip*>(Qt::FindDirectChildrenOnly)) {
            if (c->isVisible()) {
                span |= QRect(c->mapTo(m_strip->viewport(), QPoint(0, 0)), c->size());
            }
        }
        return span;
    }

    ScrollEdgeHint* hint(Qt::Edge edge) const { return hintOf(m_strip, edge); }

    // Each side shows its hint exactly while chips lie past it; a shown hint stands on that side
    // of the viewport and covers the chips there with the page's colour at the very edge.
    void checkHints(const QString& step) {
        settleViews(3);
        const QImage shot = m_world->harness->window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect chips = chipsInViewport();
        const QWidget* viewport = m_strip->viewport();
        const QColor page = AppThemeContextX::surfaces(m_strip).background;
        for (const Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge}) {
            const bool hidden = edge == Qt::LeftEdge ? chips.left() < 0 : chips.right() >= viewport->width();
            ScrollEdgeHint* h = hint(edge);
            const QString side = edge == Qt::LeftEdge ? QStringLiteral("left") : QStringLiteral("right");
            const bool shown = h && h->isVisible();
            QVERIFY2(shown == hidden,
                     qPrintable(
                         QStringLiteral("%1: chips %2 past the %3 edge, the hint is %4")
                             .arg(step, hidden ? "lie" : "do not lie", side, shown ? "shown" : "not shown")));
            if (!shown) {
                continue;
            }
            // The hint stands over the viewport (both in the strip's coordinates).
            const QRect at = h->geometry();
            const QRect port = viewport->geometry();
            QCOMPARE(at.top(), port.top());
            QCOMPARE(at.height(), port.height());
            QVERIFY2(edge == Qt::LeftEdge ? at.left() == port.left() : at.right() == port.right(),
                     qPrintable(step + QStringLiteral(": the hint is not at the ") + side + " edge"));
            // Inside the edge (clear of a panel border over it), near a chip's top (clear of the
            // chevron): the page's colour.
            const int x = edge == Qt::LeftEdge ? 6 : viewport->width() - 7;
            const int y = chips.top() + 3;
            const QPoint inWindow = viewport->mapTo(m_world->harness->window.get(), QPoint(x, y));
            const QColor seen = shot.pixelColor(inWindow);
            QVERIFY2(seen == page, qPrintable(QStringLiteral("%1: %2 at the %3 edge, the page is %4")
                                                  .arg(step, seen.name(), side, page.name())));
        }
    }

    // More folders, so that the strip runs past its edges at every width.
    void lengthen() {
        HistoryCubit* cubit = m_world->page->historyCubit();
        for (const QString& name : {QStringLiteral("Lectures"), QStringLiteral("Weekend trips"),
                                    QStringLiteral("Recipes to try"), QStringLiteral("Old projects")}) {
            const int folders = int(cubit->state().folders.size());
            TestTasks::waitFor(cubit->createFolder(name));
            QTRY_COMPARE(int(cubit->state().folders.size()), folders + 1);
        }
        QTRY_VERIFY(chip(QStringLiteral("historyChipManage")));
        settleViews(6);
        QVERIFY2(m_strip->horizontalScrollBar()->maximum() > 0, "every chip shows");
    }

    // The keyboard in use (its focus rings shown): a key that does nothing else.
    void useKeyboard() {
        m_world->harness->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_world->harness->window.get()));
        QTest::keyClick(m_world->harness->window->windowHandle(), Qt::Key_F13);
        settleViews(2);
    }

    static QString focusName() {
        QWidget* focused = QApplication::focusWidget();
        return focused ? QStringLiteral("%1 (%2)").arg(
                             focused->objectName(), QString::fromLatin1(focused->metaObject()->className()))
                       : QStringLiteral("nothing");
    }

    // The far end: the right in a left-to-right strip, the left in a right-to-left one.
    Qt::Edge farEdge() const { return m_strip->isRightToLeft() ? Qt::LeftEdge : Qt::RightEdge; }
    Qt::Edge nearEdge() const { return farEdge() == Qt::LeftEdge ? Qt::RightEdge : Qt::LeftEdge; }

    // What a chip pressed by mistake would change: the tab, the chosen folder, an opened dialog.
    struct Outcome {
        int tab;
        std::optional<QString> folder;
        bool routeOpen;
        bool operator==(const Outcome&) const = default;
    };
    Outcome outcome() const {
        return {m_world->page->tab(), m_world->page->historyCubit()->state().selectedFolderId,
                m_world->harness->topRoute() != nullptr};
    }

    // Clicks the shown hint on `edge` as the pointer would (the click lands on whatever lies
    // there), `inset` pixels in from its inner edge, halfway down.
    void clickHint(Qt::Edge edge, int inset) {
        ScrollEdgeHint* h = hint(edge);
        QVERIFY(h && h->isVisible());
        const int x = edge == Qt::LeftEdge ? h->width() - 1 - inset : inset;
        QWidget* window = m_world->harness->window.get();
        UiTestKit::clickAt(window, h->mapTo(window, QPoint(x, h->height() / 2)));
        settleViews(3);
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void cleanup() {
        m_world.reset();
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    void hintsShowWhereChipsAreHidden_data() { ViewRows::addLanguageWidthThemeRows(); }
    void hintsShowWhereChipsAreHidden() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        open(language, width, dark);
        QScrollBar* bar = m_strip->horizontalScrollBar();
        QCOMPARE(bar->value(), 0);
        m_world->harness->shot(QStringLiteral("chip-edges-%1-start.png").arg(QTest::currentDataTag()));
        checkHints(QStringLiteral("at the start"));
        if (bar->maximum() == 0) {
            QVERIFY(!hint(Qt::LeftEdge)->isVisible() && !hint(Qt::RightEdge)->isVisible());
            return;  // every chip shown
        }
        // Hidden chips lie at the far end; the wheel turned down brings them in, step by step.
        QVERIFY(hint(farEdge())->isVisible());
        HistoryFolderChip* manage = chip(QStringLiteral("historyChipManage"));
        const auto manageShown = [&] {
            const QRect at(manage->mapTo(m_strip->viewport(), QPoint(0, 0)), manage->size());
            return (at & m_strip->viewport()->rect()).width();
        };
        int shown = manageShown();
        QVERIFY(shown < manage->width());
        for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i) {
            UiTestKit::wheel(m_strip->viewport(), -1);
            QVERIFY2(manageShown() >= shown, "the wheel turned down moved the strip back towards its start");
            shown = manageShown();
            checkHints(QStringLiteral("wheel step %1").arg(i + 1));
        }
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(manageShown(), manage->width());
        m_world->harness->shot(QStringLiteral("chip-edges-%1-end.png").arg(QTest::currentDataTag()));
        QVERIFY(!hint(farEdge())->isVisible());
        // And back with the wheel turned up.
        for (int i = 0; i < 40 && bar->value() > 0; ++i) {
            UiTestKit::wheel(m_strip->viewport(), 1);
            checkHints(QStringLiteral("wheel back %1").arg(i + 1));
        }
        QCOMPARE(bar->value(), 0);
    }

    // The far hint's chevron, clicked until the strip's end, turns it a page at a time, then the
    // near one back to the start; clicks on the fade where a chip shows through do the same.
    // No chip is pressed: the tab, the chosen folder and the open dialogs stay as they were.
    void theChevronsTurnThePage_data() { hintsShowWhereChipsAreHidden_data(); }
    void theChevronsTurnThePage() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        open(language, width, dark);
        QScrollBar* bar = m_strip->horizontalScrollBar();
        if (bar->maximum() == 0) {
            QVERIFY(!hint(Qt::LeftEdge)->isVisible() && !hint(Qt::RightEdge)->isVisible());
            return;  // every chip shown, no hint to click
        }
        const Outcome before = outcome();
        const int page = m_strip->viewport()->width();
        for (const bool towardsEnd : {true, false}) {
            const Qt::Edge edge = towardsEnd ? farEdge() : nearEdge();
            for (int i = 0; i < 12 && (towardsEnd ? bar->value() < bar->maximum() : bar->value() > 0); ++i) {
                const int from = bar->value();
                // The chevron stands at the outer end; the fade's clear inner part lies over a chip.
                const bool onChevron = i % 2 == 0;
                clickHint(edge, onChevron ? ScrollEdgeHint::kWidth - 10 : 4);
                const QString step = QStringLiteral("%1 click %2 on the %3 hint, from %4 of %5")
                                         .arg(onChevron ? "chevron" : "fade")
                                         .arg(i + 1)
                                         .arg(towardsEnd ? "far" : "near")
                                         .arg(from)
                                         .arg(bar->maximum());
                QVERIFY2(outcome() == before,
                         qPrintable(step + QStringLiteral(": a chip beneath was pressed")));
                const int moved = towardsEnd ? bar->value() - from : from - bar->value();
                const int room = towardsEnd ? bar->maximum() - from : from;
                // About a page, or what is left of the way.
                QVERIFY2(moved == room || (moved >= page / 2 && moved <= page),
                         qPrintable(step + QStringLiteral(": moved %1, a page is %2").arg(moved).arg(page)));
                checkHints(step);
                if (towardsEnd && i == 0) {
                    m_world->harness->shot(
                        QStringLiteral("chip-chevron-%1-turned.png").arg(QTest::currentDataTag()));
                }
            }
            QCOMPARE(bar->value(), towardsEnd ? bar->maximum() : 0);
            QVERIFY(!hint(edge)->isVisible());
        }
        // The wheel over a hint still moves the strip.
        UiTestKit::wheel(hint(farEdge()), -1, QPoint(ScrollEdgeHint::kWidth / 2, m_strip->height() / 2));
        QVERIFY2(bar->value() > 0, "the wheel over the hint did not move the strip");
        QVERIFY(outcome() == before);
    }

    // On a strip several pages long: each click on the far chevron moves it by about a page
    // (no less than half of what it shows, no more than all of it), never straight to its end,
    // and presses nothing beneath; the near chevron brings it back the same way.
    void aChevronTurnsAboutAPage_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addRow("left to right") << Qt::LeftToRight;
        QTest::addRow("right to left") << Qt::RightToLeft;
    }
    void aChevronTurnsAboutAPage() {
        QFETCH(Qt::LayoutDirection, direction);
        KitStrip kit(direction);
        QScrollBar* bar = kit.strip->horizontalScrollBar();
        const int page = kit.strip->viewport()->width();
        QVERIFY2(bar->maximum() > 2 * page, qPrintable(QString::number(bar->maximum())));
        const Qt::Edge far = direction == Qt::RightToLeft ? Qt::LeftEdge : Qt::RightEdge;
        const Qt::Edge near = far == Qt::LeftEdge ? Qt::RightEdge : Qt::LeftEdge;
        for (const Qt::Edge edge : {far, near}) {
            const bool towardsEnd = edge == far;
            int clicks = 0;
            while ((towardsEnd ? bar->value() < bar->maximum() : bar->value() > 0) && clicks < 20) {
                ScrollEdgeHint* h = kit.hint(edge);
                QVERIFY(h && h->isVisible());
                const int from = bar->value();
                const int x = edge == Qt::LeftEdge ? 6 : h->width() - 7;
                UiTestKit::clickAt(&kit.frame, h->mapTo(&kit.frame, QPoint(x, h->height() / 2)));
                settleViews(2);
                ++clicks;
                const int moved = towardsEnd ? bar->value() - from : from - bar->value();
                const int room = towardsEnd ? bar->maximum() - from : from;
                QVERIFY2(moved > 0 && moved <= room,
                         qPrintable(QStringLiteral("moved %1 of %2").arg(moved).arg(room)));
                if (moved < room) {
                    QVERIFY2(moved >= page / 2 && moved <= page,
                             qPrintable(QStringLiteral("moved %1 of a page of %2").arg(moved).arg(page)));
                }
            }
            QVERIFY2(clicks >= 2, "one click went the whole way");
            QCOMPARE(bar->value(), towardsEnd ? bar->maximum() : 0);
            QVERIFY(!kit.hint(edge)->isVisible());
        }
        QCOMPARE(kit.pressed, 0);

        // From the keyboard: the far hint reached by Tab, Space turns the page.
        kit.frame.activateWindow();
        ScrollEdgeHint* h = kit.hint(far);
        QVERIFY(h->isVisible());
        QVERIFY(h->focusPolicy() & Qt::TabFocus);
        h->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(h->hasFocus());
        QTest::keyClick(h, Qt::Key_Space);
        settleViews(2);
        saveScreenshot(kit.frame.grab().toImage(),
                       QStringLiteral("chip-kit-strip-keyboard-%1.png").arg(QTest::currentDataTag()));
        QVERIFY2(bar->value() >= page / 2 && bar->value() <= page, qPrintable(QString::number(bar->value())));
        QCOMPARE(kit.pressed, 0);
    }

    // A focused hint that hides keeps the focus in the strip: Enter on the far hint turns the
    // strip to its end, where that hint hides and the last chip takes the focus (with its ring);
    // Enter on the near hint turns it back to the start, where the first chip takes it. The
    // focus never jumps to the other hint nor leaves the strip.
    void aHidingHintLeavesTheFocusOnTheNearestChip_data() { hintsShowWhereChipsAreHidden_data(); }
    void aHidingHintLeavesTheFocusOnTheNearestChip() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        open(language, width, dark);
        lengthen();
        QScrollBar* bar = m_strip->horizontalScrollBar();
        useKeyboard();
        for (const bool towardsEnd : {true, false}) {
            const Qt::Edge edge = towardsEnd ? farEdge() : nearEdge();
            ScrollEdgeHint* h = hint(edge);
            QVERIFY(h && h->isVisible());
            h->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(h->hasFocus());
            for (int i = 0; i < 20 && h->isVisible(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                settleViews(3);
                const QString step = QStringLiteral("Enter %1 on the %2 hint, strip at %3 of %4")
                                         .arg(i + 1)
                                         .arg(towardsEnd ? "far" : "near")
                                         .arg(bar->value())
                                         .arg(bar->maximum());
                if (h->isVisible()) {
                    QVERIFY2(h->hasFocus(),
                             qPrintable(step + QStringLiteral(": the shown hint lost the focus to ") +
                                        focusName()));
                }
            }
            QCOMPARE(bar->value(), towardsEnd ? bar->maximum() : 0);
            QVERIFY(!h->isVisible());
            // The chip at that end has the focus, and shows the ring.
            const QString expected =
                towardsEnd ? QStringLiteral("historyChipManage") : QStringLiteral("historyChipAll");
            QVERIFY2(chip(expected)->hasFocus(),
                     qPrintable(QStringLiteral("after the %1 hint hid, the focus is on %2")
                                    .arg(towardsEnd ? "far" : "near", focusName())));
            FocusRing* ring = FocusRing::of(chip(expected));
            QVERIFY2(ring && ring->isVisible(), "the chip that took the focus shows no ring");
            m_world->harness->shot(QStringLiteral("chip-hint-focus-%1-%2.png")
                                       .arg(QTest::currentDataTag(), towardsEnd ? "end" : "start"));
        }
    }

    // Tab along the chips, there and back: each chip it reaches stands with its ring clear of the
    // fades of the hints shown, inside the strip.
    void aChipReachedByTabClearsTheFades_data() { hintsShowWhereChipsAreHidden_data(); }
    void aChipReachedByTabClearsTheFades() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        open(language, width, dark);
        lengthen();
        useKeyboard();
        chip(QStringLiteral("historyChipAll"))->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chip(QStringLiteral("historyChipAll"))->hasFocus());
        int chipsReached = 0;
        for (const bool forward : {true, false}) {
            for (int i = 0; i < 30; ++i) {
                QTest::keyClick(m_world->harness->window->windowHandle(), Qt::Key_Tab,
                                forward ? Qt::NoModifier : Qt::ShiftModifier);
                settleViews(3);
                QWidget* focused = QApplication::focusWidget();
                if (!focused || !m_strip->isAncestorOf(focused)) {
                    break;
                }
                auto* reached = qobject_cast<HistoryFolderChip*>(focused);
                if (!reached) {
                    continue;  // a hint
                }
                ++chipsReached;
                FocusRing* ring = FocusRing::of(reached);
                QVERIFY2(ring && ring->isVisible(), qPrintable(reached->objectName()));
                const QRect ringInStrip(ring->mapTo(m_strip, QPoint(0, 0)), ring->size());
                const QString step = QStringLiteral("%1 %2 to %3 (ring x %4..%5, strip at %6 of %7)")
                                         .arg(forward ? "Tab" : "Shift+Tab")
                                         .arg(i + 1)
                                         .arg(reached->objectName())
                                         .arg(ringInStrip.left())
                                         .arg(ringInStrip.right())
                                         .arg(m_strip->horizontalScrollBar()->value())
                                         .arg(m_strip->horizontalScrollBar()->maximum());
                QVERIFY2(m_strip->viewport()->geometry().contains(ringInStrip),
                         qPrintable(step + QStringLiteral(": the ring is cut by the strip's edge")));
                for (const Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge}) {
                    ScrollEdgeHint* h = hint(edge);
                    QVERIFY2(!h->isVisible() || !h->geometry().intersects(ringInStrip),
                             qPrintable(step + QStringLiteral(": the ring lies under the %1 fade at x %2..%3")
                                                   .arg(edge == Qt::LeftEdge ? "left" : "right")
                                                   .arg(h->geometry().left())
                                                   .arg(h->geometry().right())));
                }
                if (i == 2) {
                    m_world->harness->shot(QStringLiteral("chip-tab-%1-%2.png")
                                               .arg(QTest::currentDataTag(), forward ? "forward" : "back"));
                }
            }
        }
        QVERIFY2(chipsReached >= 6, qPrintable(QString::number(chipsReached)));
    }

    // Destroying a strip whose hints show, and rebuilding its chips first, uses nothing of it
    // once its teardown has begun. Under the sanitizer build a use of the half torn-down strip
    // (a call on it as a scroll area, a freed hint) stops the test.
    void aStripWithItsHintsIsDestroyedCleanly_data() {
        QTest::addColumn<QString>("language");
        QTest::addRow("en") << QStringLiteral("en");
        QTest::addRow("ar") << QStringLiteral("ar");
    }
    void aStripWithItsHintsIsDestroyedCleanly() {
        QFETCH(QString, language);
        open(language, 640, false);
        QVERIFY(hint(farEdge())->isVisible());
        UiTestKit::wheel(m_strip->viewport(), -1);
        QVERIFY(hint(Qt::LeftEdge)->isVisible() || hint(Qt::RightEdge)->isVisible());
        // A rebuild of the chips (a folder added) under the hints.
        HistoryCubit* cubit = m_world->page->historyCubit();
        const int folders = int(cubit->state().folders.size());
        TestTasks::waitFor(cubit->createFolder(QStringLiteral("Lectures")));
        QTRY_COMPARE(int(cubit->state().folders.size()), folders + 1);
        settleViews(3);
        checkHints(QStringLiteral("after the rebuild"));

        // The window goes with the page and the strip in it, as at a quit.
        m_strip = nullptr;
        m_world.reset();

        // A strip of the kit on its own, scrolled so that both hints show, deleted by itself.
        KitStrip kit(Qt::LeftToRight);
        TransparentScrollArea* strip = kit.strip;
        strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum() / 2);
        settleViews(3);
        QVERIFY(kit.hint(Qt::LeftEdge)->isVisible() && kit.hint(Qt::RightEdge)->isVisible());
        QPointer<QScrollArea> gone(strip);
        delete strip;
        QVERIFY(!gone);
        settleViews(2);
    }
};

QTEST_MAIN(ChipStripEdgesTest)
#include "tst_chip_strip_edges.moc"
