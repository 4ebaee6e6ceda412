/*
 * Tests the trim controls: the hold-to-repeat button, the trim range arithmetic and duration text,
 * the trim track's geometry and drags, and the fine-tune row. Each test gets a fresh 640×300
 * window and runs on the hand-moved motion clock, which the tests step with Motion::advance.
 * ScriptedClock stands in for the wall clock that throttles the track's drag updates. Every widget
 * a test creates is a child of m_window, so cleanup deletes it with the window.
 */
#include <QTest>
#include <memory>

#include "infrastructure/shared/views/holdable_button.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/trim_fine_tune_row.h"
#include "infrastructure/shared/views/trim_range.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "platform/core/clock.h"
#include "support/fake_haptic_feedback.h"
#include "support/ui_test_kit.h"

using namespace UiTestKit;

// Registers TrimThumb so that QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(TrimThumb)

namespace {
// A wall clock the test moves by hand (the track's drag throttle reads it).
struct ScriptedClock {
    // Starts at a fixed instant; tests move it forward only by adding to ms.
    qint64 ms = 1'700'000'000'000;
    ScriptedClock() {
        // The lambda captures this, so the override must not outlive the object; the destructor
        // clears it.
        Clock::setOverride([this] { return QDateTime::fromMSecsSinceEpoch(ms); });
    }
    ~ScriptedClock() { Clock::setOverride({}); }
};
}  // namespace

class TrimControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiTestKit::init(); }

    // Each test starts on the manual motion clock, so no firing happens unless the test calls
    // Motion::advance.
    void init() {
        useManualClock(true);
        m_window = std::make_unique<QWidget>();
        m_window->resize(640, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Deletes the window and every widget built on it before the real motion clock comes back, so
    // no held button can fire on real time.
    void cleanup() {
        m_window.reset();
        useManualClock(false);
    }

    // --- the hold-to-repeat button, on the hand-moved motion clock ---

    void holdTimeline_data() {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<QList<qint64>>("firings");
        QTest::newRow("tap") << 0 << QList<qint64>{0};
        QTest::newRow("release at 450 ms") << 450 << QList<qint64>{0};
        // One firing on press, a first repeat 480 ms later, then one every 80 ms: 480, 560, …,
        // 960; the next, at 1040, falls after the release.
        QTest::newRow("held one second") << 1000 << QList<qint64>{0, 480, 560, 640, 720, 800, 880, 960};
    }
    void holdTimeline() {
        QFETCH(int, holdMs);
        QFETCH(QList<qint64>, firings);
        FakeHapticFeedback haptics;
        QList<qint64> seen;
        const qint64 t0 = Motion::now();
        auto* button = new HoldableButton(
            new IconView(MaterialIcons::add, 14), [&] { seen.append(Motion::now() - t0); }, {}, &haptics,
            m_window.get());
        button->show();
        press(button);
        Motion::advance(holdMs);
        release(button);
        // Any firing after the release would make seen longer than firings.
        Motion::advance(2000);  // nothing may fire after the release
        QCOMPARE(seen, firings);
        // One haptic selection click is expected for each firing.
        QCOMPARE(haptics.selectionClicks, firings.size());
        QVERIFY(!button->isHolding());
    }

    void destroyingOrHidingWhileHeldStops() {
        int fired = 0;
        auto* button = new HoldableButton(
            new IconView(MaterialIcons::add, 14), [&] { ++fired; }, {}, nullptr, m_window.get());
        button->show();
        press(button);
        Motion::advance(500);
        // Deleting the button mid-hold must cancel its pending repeats, so the count stays at 2
        // afterwards.
        QCOMPARE(fired, 2);  // 0 and 480
        delete button;
        Motion::advance(1000);
        QCOMPARE(fired, 2);

        fired = 0;
        auto* hidden = new HoldableButton(
            new IconView(MaterialIcons::add, 14), [&] { ++fired; }, {}, nullptr, m_window.get());
        hidden->show();
        press(hidden);
        hidden->hide();
        Motion::advance(1000);
        // Only the press's own firing counts; hiding ends the hold before the 480 ms repeat.
        QCOMPARE(fired, 1);
    }

    void newPressRestartsTheSequence() {
        QList<qint64> seen;
        const qint64 t0 = Motion::now();
        auto* button = new HoldableButton(
            new IconView(MaterialIcons::add, 14), [&] { seen.append(Motion::now() - t0); }, {}, nullptr,
            m_window.get());
        button->show();
        button->startHolding();
        Motion::advance(300);
        button->startHolding();  // the first press's delay timer must not survive
        Motion::advance(450);
        button->stopHolding();
        Motion::advance(1000);
        // First press at 0; second at 300, its first repeat at 300 + 480 = 780 (after the stop).
        QCOMPARE(seen, (QList<qint64>{0, 300}));
    }

    // An action that takes 30 ms of its own still fires on the 80 ms beat of the press.
    void aSlowActionKeepsTheBeat() {
        QList<qint64> seen;
        const qint64 t0 = Motion::now();
        auto* button = new HoldableButton(
            new IconView(MaterialIcons::add, 14),
            [&] {
                seen.append(Motion::now() - t0);
                // Moves the clock 30 ms inside each firing, so the test checks that each repeat
                // keeps to the beat counted from the press and not from when the last action
                // ended.
                Motion::advance(30);
            },
            {}, nullptr, m_window.get());
        button->show();
        press(button);
        // The press's own firing has already moved the clock 30 ms, so this brings the hold to
        // 1000 ms after the press.
        Motion::advance(1000 - 30);
        release(button);
        QCOMPARE(seen, (QList<qint64>{0, 480, 560, 640, 720, 800, 880, 960}));
    }

    // Moving off the button while it is held ends the press, as does the pointer leaving it.
    void thePointerLeavingStops_data() {
        QTest::addColumn<bool>("byLeave");
        QTest::newRow("dragged off") << false;
        QTest::newRow("leave event") << true;
    }
    void thePointerLeavingStops() {
        QFETCH(bool, byLeave);
        int fired = 0;
        auto* button = new HoldableButton(
            new IconView(MaterialIcons::add, 14), [&] { ++fired; }, {}, nullptr, m_window.get());
        button->show();
        press(button);
        Motion::advance(500);
        QCOMPARE(fired, 2);              // 0 and 480
        moveTo(button, QPoint(10, 12));  // still on it: nothing changes
        Motion::advance(80);
        // The repeat at 560 falls within the 80 ms step (now 580), so moving inside the button
        // kept the hold going.
        QCOMPARE(fired, 3);
        if (byLeave) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
        } else {
            // A point just past the button's side counts as off the button.
            moveTo(button, QPoint(HoldableButton::kSide + 20, 12));
        }
        QVERIFY(!button->isHolding());
        Motion::advance(1000);
        QCOMPARE(fired, 3);
        // Releasing after the hold has ended must not fire again.
        release(button, QPoint(HoldableButton::kSide + 20, 12));
        QCOMPARE(fired, 3);
    }

    void keyboardHoldsLikeThePointer() {
        int fired = 0;
        auto* button = new HoldableButton(
            new IconView(MaterialIcons::add, 14), [&] { ++fired; }, {}, nullptr, m_window.get());
        button->show();
        button->setFocus();
        QTest::keyPress(button, Qt::Key_Space);
        // The keyboard's own auto-repeat does not restart the press.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(button, &repeat);
        Motion::advance(560);
        QTest::keyRelease(button, Qt::Key_Space);
        Motion::advance(500);
        // After 560 ms: the press at 0, the repeat at 480 and the one at 560; the auto-repeat
        // event does not restart the count.
        QCOMPARE(fired, 3);  // 0, 480, 560
    }

    // --- the range arithmetic ---

    void rangeMoves_data() {
        QTest::addColumn<TrimThumb>("thumb");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("atBound");
        QTest::newRow("start inside")
            << TrimThumb::start << 2000LL << 0LL << 10000LL << 10000LL << 2000LL << false;
        QTest::newRow("start far left")
            << TrimThumb::start << -50LL << 3000LL << 10000LL << 10000LL << 0LL << true;
        // The start thumb may come no closer than 500 ms to the end: 8000 − 500 = 7500.
        QTest::newRow("start stops 500 before end")
            << TrimThumb::start << 9900LL << 0LL << 8000LL << 10000LL << 7500LL << true;
        QTest::newRow("end beyond length")
            << TrimThumb::end << 12000LL << 0LL << 5000LL << 10000LL << 10000LL << true;
        // The end thumb may come no closer than 500 ms to the start: 2000 + 500 = 2500.
        QTest::newRow("end stops 500 after start")
            << TrimThumb::end << 1000LL << 2000LL << 9000LL << 10000LL << 2500LL << true;
        // A file shorter than the 500 ms span keeps its whole range, and that case does not count
        // as reaching a bound.
        QTest::newRow("300 ms file: start keeps")
            << TrimThumb::start << 100LL << 0LL << 300LL << 300LL << 0LL << false;
        QTest::newRow("300 ms file: end keeps")
            << TrimThumb::end << 0LL << 0LL << 300LL << 300LL << 300LL << false;
        QTest::newRow("no duration yet") << TrimThumb::end << 1LL << 0LL << 0LL << 1LL << 0LL << false;
    }
    void rangeMoves() {
        QFETCH(TrimThumb, thumb);
        QFETCH(qint64, target);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(qint64, total);
        QFETCH(qint64, expected);
        QFETCH(bool, atBound);
        const TrimRange::Move move = thumb == TrimThumb::start
                                         ? TrimRange::moveStart(target, start, end)
                                         : TrimRange::moveEnd(target, end, start, total);
        QCOMPARE(move.value, expected);
        QCOMPARE(move.atBound, atBound);
    }

    void fineSteps() {
        // A step below zero is clamped to 0.
        QCOMPARE(TrimRange::stepStart(0, 10000, -100), 0);
        // 9400 + 100 reaches exactly 10000 − 500; the next line shows it cannot go further.
        QCOMPARE(TrimRange::stepStart(9400, 10000, 100), 9500);
        QCOMPARE(TrimRange::stepStart(9500, 10000, 100), 9500);
        // 2600 − 100 = 2500 = start + 500, the nearest the end may come.
        QCOMPARE(TrimRange::stepEnd(2000, 2600, -100, 10000), 2500);
        QCOMPARE(TrimRange::stepEnd(2000, 2500, -100, 10000), 2500);
        // 9950 + 100 is clamped to the 10000 ms length.
        QCOMPARE(TrimRange::stepEnd(0, 9950, 100, 10000), 10000);
        // Shorter than the minimum span: every step leaves the whole file.
        QCOMPARE(TrimRange::stepStart(0, 300, 100), 0);
        QCOMPARE(TrimRange::stepEnd(0, 300, -100, 300), 300);
    }

    void durationText_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0LL << QStringLiteral("00:00");
        // The text drops the partial second: 59.9 s shows as 00:59.
        QTest::newRow("59.9 s") << 59900LL << QStringLiteral("00:59");
        // 3725 s is 62 min 5 s, and these rows expect only the minutes past the hour, 02, ahead of
        // the seconds.
        QTest::newRow("3725 s") << 3725000LL << QStringLiteral("02:05");
        QTest::newRow("1 h 2 min 3 s") << 3723000LL << QStringLiteral("02:03");
    }
    void durationText() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(TrimRange::formatDuration(ms), text);
    }

    // --- the track ---

    void trackGeometry() {
        auto* track = makeTrack(400, 10000, 0, 10000, 0);
        QCOMPARE(track->startHandleRect(), QRectF(-4, 0, 20, 96));  // may stand 4 past the left edge
        QCOMPARE(track->endHandleRect(), QRectF(380, 0, 20, 96));   // never past the right edge
        // The playhead line is 2 px wide and runs 4 px below the top to 4 px above the bottom of
        // the 96 px track.
        QCOMPARE(track->playheadLineRect(), QRectF(0, 4, 2, 88));
        QCOMPARE(track->playheadDotRect(), QRectF(0, 0, 8, 8));
        track->setRange(2500, 7500);
        track->setPositionMs(5000);
        QCOMPARE(track->startHandleRect().left(), 90.0);
        QCOMPARE(track->endHandleRect().left(), 290.0);
        // 5000 of 10000 ms on 400 px is x = 200; the 2 px line is centred there, so its left edge
        // is 199.
        QCOMPARE(track->playheadLineRect().left(), 199.0);
        // The time bubble shows only while a drag is under way.
        QVERIFY(track->bubbleRect().isEmpty());
    }

    void dragTiesGoToStartAndThrottleDrops() {
        ScriptedClock clock;
        FakeHapticFeedback haptics;
        auto* track = makeTrack(400, 10000, 2000, 8000, 5000, &haptics);
        QList<TrimDragUpdate> updates;
        track->setOnRangeDragged([&](const TrimDragUpdate& update) { updates.append(update); });
        // At this scale 2000 ms sits at x = 80 and 8000 ms at x = 320; an x equally near both
        // picks the start thumb.
        track->beginDrag(200);  // exactly between 80 and 320
        QCOMPARE(track->activeThumb(), TrimThumb::start);
        QVERIFY(track->isDragging());
        QCOMPARE(haptics.selectionClicks, 1);
        // The bubble shows the dragged thumb's time, 2000 ms.
        QCOMPARE(track->bubbleText(), QStringLiteral("00:02"));
        QCOMPARE(track->bubbleRect(), QRectF(56, -38, 56, 28));

        // 240 / 400 × 10000 = 6000 ms.
        track->updateDrag(240);  // 6000 ms
        clock.ms += 10;
        track->updateDrag(300);  // dropped: 10 ms after the last one taken
        clock.ms += 16;
        track->updateDrag(360);  // 9000 ms: stops at 8000 - 500
        QCOMPARE(updates.size(), 2);
        QCOMPARE(updates[0].startMs, 6000);
        // The new start, 6000, passes the old playhead at 5000, so the playhead is moved to 6000.
        QCOMPARE(updates[0].positionMs, 6000);  // the playhead is pulled into the range
        QCOMPARE(updates[1].startMs, 7500);
        QCOMPARE(updates[1].endMs, 8000);
        // Only the clamped update, which reached the bound, gives a light impact.
        QCOMPARE(haptics.lightImpacts, 1);
        QCOMPARE(track->startMs(), 7500);

        track->endDrag();
        QCOMPARE(track->activeThumb(), TrimThumb::none);
        QVERIFY(track->bubbleRect().isEmpty());
    }

    void pointerDragMovesTheEndHandle() {
        ScriptedClock clock;
        FakeHapticFeedback haptics;
        auto* track = makeTrack(400, 10000, 0, 5000, 0, &haptics);
        bool ended = false;
        track->setOnDragEnded([&] { ended = true; });
        // The end at 5000 ms is at x = 200; x = 210 is nearer to it than to the start at 0.
        press(track, QPoint(210, 40));  // nearer the end handle at 200
        QCOMPARE(track->activeThumb(), TrimThumb::end);
        // Moves the wall clock on so that the move is not dropped by the drag throttle.
        clock.ms += 20;
        moveTo(track, QPoint(500, 40));  // beyond the track: the full length
        // x = 500 maps past 10000 ms, so the end is clamped to the length, which counts as
        // reaching a bound.
        QCOMPARE(track->endMs(), 10000);
        QCOMPARE(haptics.lightImpacts, 1);
        release(track, QPoint(500, 40));
        QVERIFY(ended);
        QVERIFY(!track->isDragging());
    }

    void mediumShorterThanMinimumSpanDoesNotFail() {
        ScriptedClock clock;
        // A 300 ms file is shorter than the minimum span, and 0 ms stands for a medium whose
        // length is not known yet.
        for (qint64 duration : {300LL, 0LL}) {
            auto* track = makeTrack(400, duration, 0, duration, 0);
            track->beginDrag(0);
            // Drags the start across, past the right edge and past the left edge; each step is 20
            // ms apart, so none is dropped.
            for (double x : {0.0, 150.0, 400.0, -20.0}) {
                clock.ms += 20;
                track->updateDrag(x);
            }
            track->endDrag();
            // x = 400 picks the end thumb, which is then dragged almost to the left edge.
            track->beginDrag(400);
            clock.ms += 20;
            track->updateDrag(10);
            // However it was dragged, the range remains the whole medium.
            QCOMPARE(track->startMs(), 0);
            QCOMPARE(track->endMs(), duration);
            track->grab();  // paints without failing
        }
    }

    void fineTuneRowReportsSteps() {
        QList<QPair<TrimThumb, qint64>> steps;
        auto* row = new TrimFineTuneRow(
            QStringLiteral("Start"), QStringLiteral("End"),
            [&](TrimThumb edge, qint64 delta) {
                steps.append({edge, delta});
            },
            nullptr, m_window.get());
        row->resize(400, 40);
        row->show();
        click(row->startMinus());
        click(row->startPlus());
        click(row->endMinus());
        press(row->endPlus());
        // Holding for 480 ms gives the press's step plus the first repeat, so two +100 steps on
        // the end.
        Motion::advance(480);
        release(row->endPlus());
        QCOMPARE(steps, (QList<QPair<TrimThumb, qint64>>{{TrimThumb::start, -100},
                                                         {TrimThumb::start, 100},
                                                         {TrimThumb::end, -100},
                                                         {TrimThumb::end, 100},
                                                         {TrimThumb::end, 100}}));
    }

    // Media time runs left to right in a right-to-left window too: the track's start at the
    // left, and under it "- Start +" before "- End +".
    void mediaTimeRunsLeftToRightInEveryLanguage() {
        // The window's layout direction passes to the track and the row that are built on it
        // below.
        m_window->setLayoutDirection(Qt::RightToLeft);
        TrimTrackView* track = makeTrack(400, 10'000, 2000, 8000, 5000);
        QVERIFY(track->startHandleRect().right() < track->endHandleRect().left());
        auto* row =
            new TrimFineTuneRow(QStringLiteral("Start"), QStringLiteral("End"), {}, nullptr, m_window.get());
        row->resize(400, 40);
        row->show();
        // The row's buttons in left-to-right order; each must end before the next begins.
        const QList<QWidget*> order = {row->startMinus(), row->startPlus(), row->endMinus(), row->endPlus()};
        for (int i = 0; i + 1 < order.size(); ++i) {
            QVERIFY2(order[i]->geometry().right() < order[i + 1]->geometry().left(),
                     qPrintable(QString::number(i)));
        }
    }

private:
    TrimTrackView* makeTrack(int width, qint64 duration, qint64 start, qint64 end, qint64 position,
                             HapticFeedback* haptics = nullptr) {
        auto* host = new QWidget(m_window.get());
        // The host sits 60 px down in the window and the track 50 px down in the host, so press
        // and move points are given in the track's own coordinates.
        host->setGeometry(0, 60, width, 200);
        // The track is owned by host, which is owned by m_window, so cleanup deletes it.
        auto* track = new TrimTrackView(haptics, host);
        track->setGeometry(0, 50, width, TrimTrackView::kHeight);
        track->setDurationMs(duration);
        track->setRange(start, end);
        track->setPositionMs(position);
        host->show();
        return track;
    }

    std::unique_ptr<QWidget> m_window;
};

QTEST_MAIN(TrimControlsTest)
#include "tst_trim_controls.moc"
