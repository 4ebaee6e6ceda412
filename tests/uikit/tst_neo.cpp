/*
 * Runs Qt Test checks on the pressable NeoContainer card, the round icon button built on it, the
 * loading overlay with its bouncing loader, and the width breakpoints of the responsive builder.
 * Each test gets a fresh ViewHarness window from init() and loses it in cleanup(). cleanup() also
 * turns the manual clock off and sets the motion duration scale back to zero, so animations finish
 * at once unless a test sets the scale to 1.0 and drives time itself with Motion::advance.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/responsive/app_responsive_layout_builder.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_circle_icon_button.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/neo_loader.h"
#include "infrastructure/shared/views/neo_loading_overlay.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

using namespace UiTestKit;

// Registers std::optional<qreal> with the meta-type system so QTest::addColumn and QFETCH can
// carry it in the circle-button data rows.
Q_DECLARE_METATYPE(std::optional<qreal>)

namespace {
// Wraps a fixed 120x40 label in a box, gives it its size hint at (20,20) inside parent and shows
// it. With these settings the hint is 160x76, as containerGeometry checks. The tap callback is
// empty unless one is passed.
NeoContainer* makeBox(QWidget* parent, bool animate, std::function<void()> onTap = {}) {
    auto* label = new QLabel(QStringLiteral("box"));
    label->setFixedSize(120, 40);
    auto* box = new NeoContainer({Qt::yellow, 16, animate, QMargins(16, 14, 16, 14), 4}, label, parent);
    box->setOnTap(std::move(onTap));
    box->setGeometry(QRect(QPoint(20, 20), box->sizeHint()));
    box->show();
    return box;
}

// A point on the box's face that is not on its child.
QPoint faceEdge(NeoContainer*) {
    // The child starts at (18,16) inside the box, so (6,6) lies in the padding: it is on the face
    // but never on the label.
    return QPoint(6, 6);
}
}  // namespace

// Each slot is a Qt Test case, and init() and cleanup() wrap every one of them so no window, route
// or clock setting carries over between tests.
class NeoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any test, ahead of the first init().
    void initTestCase() { UiTestKit::init(); }

    void init() {
        m_harness = ViewHarness::shown(QSize(1000, 700));
        m_window = m_harness->window.get();
        m_host = m_harness->host;
        m_page = m_harness->page;
    }

    void cleanup() {
        // The clock and the scale are reset before the harness goes, so the next test starts with
        // real time and instant animations.
        useManualClock(false);
        Motion::setDurationScale(0.0);
        m_harness.reset();
    }

    void containerGeometry() {
        NeoContainer* box = makeBox(m_page, true);
        // Face = child + padding + 2-pixel border; the shadow adds its offset right and below.
        QCOMPARE(box->sizeHint(), QSize(120 + 32 + 4 + 4, 40 + 28 + 4 + 4));
        // The face is the hint less the 4-pixel shadow offset (160-4 by 76-4), and the shadow is
        // the same rectangle moved 4 right and 4 down.
        QCOMPARE(box->faceRect(), QRectF(0, 0, 156, 72));
        QCOMPARE(box->shadowRect(), QRectF(4, 4, 156, 72));
        // The child sits at padding plus border: 16+2 across and 14+2 down.
        QCOMPARE(box->child()->geometry(), QRect(18, 16, 120, 40));
        box->setShadowOffset(0);
        // With a zero offset the shadow lies exactly under the face.
        QCOMPARE(box->faceRect(), box->shadowRect());
    }

    // The inner box is built with its third setting false. It has an onTap, yet it never shows a
    // press or calls it, while its button child still gets clicks.
    void inertContainerIgnoresTouchesButNotItsChildren() {
        int outerTaps = 0;
        int innerTaps = 0;
        auto* outer = makeBox(m_page, true, [&] { ++outerTaps; });
        auto* button = new QPushButton(QStringLiteral("child"));
        QSignalSpy clicked(button, &QPushButton::clicked);
        auto* inner = new NeoContainer({Qt::white, 8, false, QMargins(20, 20, 20, 20), 3}, button);
        inner->setOnTap([&] { ++innerTaps; });
        // The label child is replaced by the inner box, and the outer box is resized to its new
        // hint so that inner has real on-screen geometry to click.
        outer->setChild(inner);
        outer->resize(outer->sizeHint());
        click(button);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(innerTaps, 0);
        QCOMPARE(outerTaps, 0);
        // A click on the inert box's own face reaches the box that holds it.
        press(inner, faceEdge(inner));
        // The inert box takes no press state; the press and release pass through to the outer box,
        // which counts the tap at release.
        QVERIFY(!inner->isPressed());
        QCOMPARE(inner->pressProgress(), 0.0);
        release(inner, faceEdge(inner));
        QCOMPARE(innerTaps, 0);
        QCOMPARE(outerTaps, 1);
    }

    // The tap runs at release, not at press. The pressed look lasts past release, and taps stays 1
    // once that look ends, so ending it calls nothing again.
    void tapCallsOnceAtRelease() {
        int taps = 0;
        NeoContainer* box = makeBox(m_page, true, [&] { ++taps; });
        press(box, faceEdge(box));
        QVERIFY(box->isPressed());
        QCOMPARE(taps, 0);
        release(box, faceEdge(box));
        QCOMPARE(taps, 1);
        QTRY_VERIFY(!box->isPressed());
        QCOMPARE(taps, 1);
    }

    void pressAndReleaseTiming() {
        Motion::setDurationScale(1.0);
        useManualClock(true);
        // With a scale of 1 and the manual clock, the press animation takes 60 ms.
        NeoContainer* box = makeBox(m_page, true, [] {});
        press(box, faceEdge(box));
        Motion::advance(30);
        // Halfway through, at 30 ms, progress is somewhere between 0.2 and 0.8.
        QVERIFY(box->pressProgress() > 0.2 && box->pressProgress() < 0.8);
        Motion::advance(30);
        QCOMPARE(box->pressProgress(), 1.0);
        QCOMPARE(box->faceRect(), box->shadowRect());
        // When fully pressed, the child moves down and right by the 4-pixel offset: (18+4, 16+4)
        // gives (22,20).
        QCOMPARE(box->child()->geometry(), QRect(22, 20, 120, 40));
        release(box, faceEdge(box));
        // The face stays on its shadow for 100 ms after the tap, then springs back in 60 ms.
        Motion::advance(99);
        QVERIFY(box->isPressed());
        QCOMPARE(box->pressProgress(), 1.0);
        // The pressed state ends at exactly 100 ms, and the face needs 60 ms more to return to its
        // rest rectangle at (0,0).
        Motion::advance(1);
        QVERIFY(!box->isPressed());
        Motion::advance(60);
        QCOMPARE(box->pressProgress(), 0.0);
        QCOMPARE(box->faceRect(), QRectF(0, 0, 156, 72));
    }

    // A box with no tap action still animates its press; at scale 0, progress jumps straight to
    // 1.0. It also keeps the post-release hold before it clears.
    void pressWithoutTapActionStillShows() {
        NeoContainer* box = makeBox(m_page, true);
        press(box, faceEdge(box));
        QVERIFY(box->isPressed());
        QCOMPARE(box->pressProgress(), 1.0);
        release(box, faceEdge(box));
        QVERIFY(box->isPressed());
        QTRY_VERIFY(!box->isPressed());
    }

    // A 50-pixel move from (10,10) to (60,10) stays on the face, yet it still ends the press, so
    // the release calls nothing.
    void draggingAwayCancelsTheTap() {
        int taps = 0;
        NeoContainer* box = makeBox(m_page, true, [&] { ++taps; });
        press(box, QPoint(10, 10));
        moveTo(box, QPoint(60, 10));
        QVERIFY(!box->isPressed());
        release(box, QPoint(60, 10));
        QCOMPARE(taps, 0);
        QVERIFY(!box->isPressed());
    }

    // The tap pops the sheet that holds the box, so the box is deleted because of its own
    // callback. The QPointer lets the test see that deletion happen.
    void tapThatClosesItsOwnRoute() {
        QPointer<NeoContainer> box;
        auto outcome = capture(AppBottomSheet::show(m_page, [&](QWidget* parent) {
            auto* sheet = new QWidget(parent);
            box = makeBox(sheet, true);
            // box is captured by reference, so pop receives the QPointer's current widget.
            box->setOnTap([&box] { OverlayHost::pop(box, QStringLiteral("done")); });
            return sheet;
        }));
        click(box, faceEdge(box));
        QTRY_VERIFY(outcome->done);
        // The value passed to pop becomes the sheet's result, and it is delivered after the event
        // loop runs.
        QCOMPARE(outcome->value, std::optional<QVariant>(QStringLiteral("done")));
        QTRY_VERIFY(!box);
        QVERIFY(m_host->routes().isEmpty());
    }

    // Border width is the icon size divided by 15: 30 gives 2.0, 18 gives 1.2 and 24 gives 1.6.
    // With no size set it is 2.0, the same as for 30.
    void circleButtonBorderWidth_data() {
        QTest::addColumn<std::optional<qreal>>("iconSize");
        QTest::addColumn<qreal>("border");
        QTest::newRow("30") << std::optional<qreal>(30) << qreal(2.0);
        QTest::newRow("18") << std::optional<qreal>(18) << qreal(1.2);
        QTest::newRow("24") << std::optional<qreal>(24) << qreal(1.6);
        QTest::newRow("no size") << std::optional<qreal>() << qreal(2.0);
    }
    void circleButtonBorderWidth() {
        QFETCH(std::optional<qreal>, iconSize);
        QFETCH(qreal, border);
        // A stack-owned button with a do-nothing action; only its computed border width is
        // checked.
        NeoCircleIconButton button(new IconView(MaterialIcons::arrowBack, iconSize), Qt::white, [] {});
        QCOMPARE(button.borderWidth(), border);
    }

    void circleButtonTaps() {
        Motion::setDurationScale(1.0);
        useManualClock(true);
        int presses = 0;
        auto* button = new NeoCircleIconButton(
            new IconView(MaterialIcons::add, 20), Qt::yellow, [&] { ++presses; }, m_page);
        button->resize(button->sizeHint());
        button->show();
        // 20 + 2 * 8 + 2 * ceil(20 / 15) = 40 across, plus the shadow offset.
        QCOMPARE(button->sizeHint(), QSize(42, 42));
        QCOMPARE(button->faceRect(), QRectF(0, 0, 40, 40));
        press(button);
        // After 70 ms the press animation has finished and the face rests on its shadow.
        Motion::advance(70);
        QCOMPARE(button->faceRect(), button->shadowRect());
        release(button);
        // The action runs once, at release; after a 100 ms hold the button shows as not pressed.
        QCOMPARE(presses, 1);
        Motion::advance(100);
        QVERIFY(!button->isPressed());
    }

    // Each show() pushes its own route, and hide() takes a handle, so it removes only that
    // overlay, whatever its place in the stack.
    void loadingOverlayHideRemovesOnlyItsOwn() {
        const RouteHandle first = NeoLoadingOverlay::show(m_page, QStringLiteral("Loading"));
        const RouteHandle second = NeoLoadingOverlay::show(m_page, QStringLiteral("Saving"));
        QVERIFY(m_host->isShown(first));
        QCOMPARE(m_host->topRoute(), second.data());
        // The text passed to show() reaches the NeoLoader inside the overlay's content.
        QCOMPARE(second->content()->findChild<NeoLoader*>()->message(), QStringLiteral("Saving"));
        NeoLoadingOverlay::hide(first);
        QVERIFY(!m_host->isShown(first));
        QVERIFY(m_host->isShown(second));
        NeoLoadingOverlay::hide(second);
        QVERIFY(m_host->routes().isEmpty());
        // A stray hide (twice, or of nothing) closes nothing else.
        const RouteHandle sheet = m_host->push(AppBottomSheet::routeOptions({}),
                                               [](QWidget* p) { return new QLabel(QStringLiteral("s"), p); });
        NeoLoadingOverlay::hide(second);
        NeoLoadingOverlay::hide(first);
        // A default-constructed handle refers to no route, so hiding it closes nothing.
        NeoLoadingOverlay::hide(RouteHandle());
        QVERIFY(m_host->isShown(sheet));
        // An overlay under a sheet that opened later goes without touching the sheet.
        m_host->close(sheet);
        const RouteHandle loading = NeoLoadingOverlay::show(m_page, QStringLiteral("Loading"));
        const RouteHandle above = m_host->push(AppBottomSheet::routeOptions({}),
                                               [](QWidget* p) { return new QLabel(QStringLiteral("s"), p); });
        NeoLoadingOverlay::hide(loading);
        // Only the sheet opened after the loading overlay is left.
        QCOMPARE(m_host->routes(), QList<OverlayRoute*>{above.data()});
    }

    void loadingOverlayCannotBeDismissed() {
        const RouteHandle overlay = NeoLoadingOverlay::show(m_page, QStringLiteral("Loading"));
        QWidget* card = overlay->content();
        // The overlay's card is centred in the window.
        QCOMPARE(card->geometry().center(), m_window->rect().center());
        // Neither a click outside the card nor Escape closes it; only hide() does.
        clickAt(m_window, QPoint(5, 5));
        QTest::keyClick(overlay, Qt::Key_Escape);
        QVERIFY(m_host->isShown(overlay));
        NeoLoadingOverlay::hide(overlay);
    }

    // The loader's offset runs a 1200 ms cycle: 0 at the start, between -4 and -6 at 300 ms, -10
    // at 600 ms, 0 again at 1200 ms and -10 at 1800 ms.
    void loaderBounces() {
        Motion::setDurationScale(1.0);
        useManualClock(true);
        NeoLoader loader(QStringLiteral("Loading"));
        QCOMPARE(loader.bounceOffset(), 0.0);
        Motion::advance(300);
        QVERIFY(loader.bounceOffset() < -4 && loader.bounceOffset() > -6);
        Motion::advance(300);
        QCOMPARE(loader.bounceOffset(), -10.0);
        Motion::advance(600);
        QCOMPARE(loader.bounceOffset(), 0.0);
        Motion::advance(600);
        QCOMPARE(loader.bounceOffset(), -10.0);
    }

    void responsiveSwitchBuildsTheDesktopForm() {
        int mobile = 0;
        QWidget* built = nullptr;
        // Built with no parent, it calls only the desktop builder, and current() returns the
        // widget that builder made.
        AppResponsiveLayoutBuilder builder(
            [&](QWidget* parent) {
                ++mobile;
                return new QWidget(parent);
            },
            [&](QWidget* parent) { return built = new QLabel(QStringLiteral("desktop"), parent); });
        QCOMPARE(mobile, 0);
        QVERIFY(built);
        QCOMPARE(builder.current(), built);
        // The breakpoints are: below 600 is Mobile, 600 to 1023 is Tablet, and 1024 or more is
        // Desktop.
        QCOMPARE(ResponsiveBreakpoints::classFor(0), WidthClass::Mobile);
        QCOMPARE(ResponsiveBreakpoints::classFor(599), WidthClass::Mobile);
        QCOMPARE(ResponsiveBreakpoints::classFor(600), WidthClass::Tablet);
        QCOMPARE(ResponsiveBreakpoints::classFor(1023), WidthClass::Tablet);
        QCOMPARE(ResponsiveBreakpoints::classFor(1024), WidthClass::Desktop);
        QCOMPARE(ResponsiveBreakpoints::name(WidthClass::Tablet), QStringLiteral("TABLET"));
    }

private:
    // The harness owns the window. The three raw pointers below are borrowed from it in init() and
    // dangle after cleanup() until the next init().
    std::unique_ptr<ViewHarness> m_harness;
    QWidget* m_window = nullptr;
    OverlayHost* m_host = nullptr;
    QWidget* m_page = nullptr;
};

QTEST_MAIN(NeoTest)
#include "tst_neo.moc"
