/*
 * Tests the fullscreen video page against a fake controller. Time is driven by hand through
 * Motion::advance. Each test opens the page over a shown 900×600 harness window and checks whether
 * the controls show, whether the page shows play or pause, and what the controller's state is.
 * init runs the controller's initialize() to completion before any test plays it. cleanup turns
 * the manual clock off, then drops the window that holds the page, then the controller.
 */
#include <QTest>

#include "features/history/presentation/pages/fullscreen_video_page.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "support/fake_media_players.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

using namespace UiTestKit;

class FullscreenVideoPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiTestKit::init(); }
    void init() {
        m_window = ViewHarness::shown(QSize(900, 600));
        m_controller = std::make_unique<FakeVideoController>(QStringLiteral("/v.mp4"));
        QCoro::waitFor(m_controller->initialize());
        // With the manual clock, the auto-hide checks below depend only on the exact millisecond
        // steps given to Motion::advance.
        useManualClock(true);
    }
    void cleanup() {
        useManualClock(false);
        m_window.reset();
        m_controller.reset();
    }

    void coversTheWholeWindow() {
        FullscreenVideoPage* page = open();
        QCOMPARE(page->mapTo(m_window->window.get(), QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(page->size(), m_window->window->size());
    }

    void openedWhilePlayingHidesAfterTheInterval() {
        QCoro::waitFor(m_controller->play());
        FullscreenVideoPage* page = open();
        QVERIFY(!page->controlsShown());
        click(page);  // shows them
        QVERIFY(page->controlsShown());
        // The click restarts the hide interval. At kAutoHideMs - 100 the controls still show; 200
        // ms more, 100 past the interval, hides them.
        Motion::advance(FullscreenVideoPage::kAutoHideMs - 100);
        QVERIFY(page->controlsShown());
        Motion::advance(200);
        QVERIFY(!page->controlsShown());
        QVERIFY(m_controller->isPlaying());
    }

    void pausedControlsStay() {
        FullscreenVideoPage* page = open();
        QVERIFY(page->controlsShown());
        QVERIFY(!page->isPlayingShown());
        // While paused, even three whole intervals leave the controls up.
        Motion::advance(FullscreenVideoPage::kAutoHideMs * 3);
        QVERIFY(page->controlsShown());
    }

    void pauseWithinTheIntervalKeepsThem() {
        FullscreenVideoPage* page = open();
        clickControls(page);  // play
        QTRY_VERIFY(m_controller->isPlaying());
        QVERIFY(page->isPlayingShown());
        Motion::advance(1000);
        clickControls(page);  // pause
        QTRY_VERIFY(!m_controller->isPlaying());
        // The pause came 1000 ms into the interval, yet two full intervals later the controls
        // remain.
        Motion::advance(FullscreenVideoPage::kAutoHideMs * 2);
        QVERIFY(page->controlsShown());
        QVERIFY(!page->isPlayingShown());
    }

    void theEndBringsThemBack() {
        QCoro::waitFor(m_controller->play());
        FullscreenVideoPage* page = open();
        QVERIFY(!page->controlsShown());
        // finish() ends playback at once, and the controls come back without the clock moving.
        m_controller->finish();
        QVERIFY(page->controlsShown());
        QVERIFY(!page->isPlayingShown());
    }

    void closingLeavesTheControllerPlaying() {
        QCoro::waitFor(m_controller->play());
        FullscreenVideoPage* page = open();
        // The first click shows the controls, so the close button among them can be clicked.
        click(page);
        click(page->findChild<QWidget*>(QStringLiteral("fullscreenCloseButton")));
        // Closed means either no route is left or the top route is no longer shown.
        QVERIFY(m_window->host->routes().isEmpty() || !m_window->host->topRoute()->isShown());
        QVERIFY(m_controller->isPlaying());
        // Exactly one fake controller is still alive: the test's own.
        QCOMPARE(FakeVideoController::alive().size(), 1);
    }

private:
    // Opens the page for the test's controller and returns it after the route's entrance has
    // played out.
    FullscreenVideoPage* open() {
        FullscreenVideoPage::open(m_window->page, m_controller.get());
        auto* page = m_window->window->findChild<FullscreenVideoPage*>();
        Motion::advance(1000);  // the route's entrance
        return page;
    }
    // Clicks inside the controls at (20, page height - 20), which toggles play and pause in the
    // tests that use it.
    void clickControls(FullscreenVideoPage* page) {
        click(page->findChild<QWidget*>(QStringLiteral("fullscreenControls")),
              QPoint(20, page->height() - 20));
    }

    std::unique_ptr<ViewHarness> m_window;
    std::unique_ptr<FakeVideoController> m_controller;
};

QTEST_MAIN(FullscreenVideoPageTest)
#include "tst_fullscreen_video_page.moc"
