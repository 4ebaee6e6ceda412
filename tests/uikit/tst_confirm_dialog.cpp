/*
 * Tests ConfirmDialog::ask on an OverlayHost inside a ViewHarness window: the route and labels it
 * shows, every way of answering, how confirm work keeps the dialog open, how the card fits narrow
 * windows, and the case of a widget with no host. RoundTapButton and TransparentScrollArea are
 * tested here too. ask() hands the dialog's task to record(), which writes the result into a
 * shared Answer, so a test polls answer->done instead of awaiting. The dialog's parts are found by
 * the object name "test" plus a suffix, the prefix coming from the request's name. init() builds a
 * fresh shown harness for each test and cleanup() destroys it.
 */
#include <QLabel>
#include <QTest>
#include <stdexcept>

#include "infrastructure/shared/views/confirm_dialog.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/round_tap_button.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "platform/core/async_lock.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

using namespace UiTestKit;

namespace {
// done turns true only once the dialog's bool has arrived; confirmed is meaningful only then.
struct Answer {
    bool done = false;
    bool confirmed = false;
};

// The shared_ptr keeps the Answer alive after ask() returns, while this coroutine still waits on
// the dialog.
QCoro::Task<> record(QCoro::Task<bool> task, std::shared_ptr<Answer> answer) {
    answer->confirmed = co_await std::move(task);
    answer->done = true;
}

std::shared_ptr<Answer> ask(QWidget* context, ConfirmDialog::Request request) {
    auto answer = std::make_shared<Answer>();
    // The answer can already be done on return, as noWindowHostAnswersNo shows.
    record(ConfirmDialog::ask(context, std::move(request)), answer);
    return answer;
}

// Work held at a gate until the test opens it; then it ends or throws.
QCoro::Task<> heldWork(std::shared_ptr<AsyncLock> gate, bool fail, std::shared_ptr<int> runs) {
    // The run is counted before waiting, so a test sees the work begin when Confirm is clicked.
    ++*runs;
    co_await gate->lock();
    // Unlocking at once lets the gate pass the work through without staying closed.
    gate->unlock();
    if (fail) {
        throw std::runtime_error("the work failed");
    }
}

// The name "test" yields the route name "testDialog" and the prefix that part() looks for.
ConfirmDialog::Request request() {
    ConfirmDialog::Request r;
    r.name = QStringLiteral("test");
    r.title = QStringLiteral("Delete it?");
    r.message = QStringLiteral("It cannot be undone.");
    return r;
}
}  // namespace

class ConfirmDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiTestKit::init(); }

    void init() {
        m_harness = ViewHarness::shown(QSize(720, 600));
        m_window = m_harness->window.get();
        m_host = m_harness->host;
        m_page = m_harness->page;
    }

    void cleanup() { m_harness.reset(); }

    void showsTheRequestAndTheCatalogueLabels() {
        // The request sets no button texts, so "Cancel" and "Delete" below come from the dialog's
        // own catalogue.
        ask(m_page, request());
        OverlayRoute* route = m_host->topRoute();
        QVERIFY(route);
        QCOMPARE(route->options().name, QStringLiteral("testDialog"));
        QCOMPARE(route->options().maxWidth, 420);
        QCOMPARE(part<QLabel>("Title")->text(), QStringLiteral("Delete it?"));
        QCOMPARE(part<QLabel>("Message")->text(), QStringLiteral("It cannot be undone."));
        QStringList labels;
        // Each action must hold exactly one label, or texts.first() would read the wrong one.
        for (const char* action : {"Cancel", "Confirm"}) {
            const auto texts = part<QWidget>(action)->findChildren<QLabel*>();
            QCOMPARE(texts.size(), 1);
            labels << texts.first()->text();
        }
        QCOMPARE(labels, QStringList({QStringLiteral("Cancel"), QStringLiteral("Delete")}));
    }

    void answers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirm") << "Confirm" << true;
        QTest::newRow("cancel") << "Cancel" << false;
        QTest::newRow("barrier") << "barrier" << false;
        QTest::newRow("escape") << "escape" << false;
    }

    void answers() {
        QFETCH(QString, how);
        QFETCH(bool, confirmed);
        auto answer = ask(m_page, request());
        OverlayRoute* route = m_host->topRoute();
        QVERIFY(route);
        if (how == QStringLiteral("barrier")) {
            // (8, 8) lies well outside a card of at most 420 wide centred in 720, so the click
            // lands on the barrier.
            clickAt(m_window, QPoint(8, 8));
        } else if (how == QStringLiteral("escape")) {
            QTest::keyClick(route, Qt::Key_Escape);
        } else {
            // Any other row names the button suffix, "Confirm" or "Cancel".
            click(part<QWidget>(how.toLatin1().constData()));
        }
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->confirmed, confirmed);
        // Every way of answering also closes the route.
        QVERIFY(!m_host->isShown(route));
    }

    // The dialog stays while the confirm work runs and closes with a yes only once it has
    // finished; a failed run leaves it up for another try.
    void confirmWorkKeepsTheDialogUntilItEnds_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("finishes") << false;
        QTest::newRow("fails") << true;
    }

    void confirmWorkKeepsTheDialogUntilItEnds() {
        QFETCH(bool, fail);
        auto gate = std::make_shared<AsyncLock>();
        // The gate starts closed, so heldWork waits at lock() until the test unlocks it.
        gate->tryLock();
        auto runs = std::make_shared<int>(0);
        ConfirmDialog::Request r = request();
        r.onConfirm = [gate, fail, runs] { return heldWork(gate, fail, runs); };
        auto answer = ask(m_page, std::move(r));
        OverlayRoute* route = m_host->topRoute();
        click(part<QWidget>("Confirm"));
        // The work is started by the click itself, before any event is processed.
        QCOMPARE(*runs, 1);
        QCoreApplication::processEvents();
        QVERIFY(m_host->isShown(route));
        QVERIFY(!answer->done);
        gate->unlock();
        if (fail) {
            // The short wait lets the failed work end; the dialog must stay up and unanswered, and
            // only Cancel then answers no.
            QTest::qWait(20);
            QVERIFY(m_host->isShown(route));
            QVERIFY(!answer->done);
            click(part<QWidget>("Cancel"));
            QTRY_VERIFY(answer->done);
            QVERIFY(!answer->confirmed);
        } else {
            QTRY_VERIFY(answer->done);
            QVERIFY(answer->confirmed);
            QVERIFY(!m_host->isShown(route));
        }
    }

    // The card stays whole inside narrow windows, in both themes; the pictures are written to
    // KLIPVANE_SCREENSHOT_DIR when it is set.
    void fitsNarrowWindows_data() { ViewRows::addWidthThemeRows(); }

    void fitsNarrowWindows() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        prepareViewTests();
        // A harness of the row's width replaces the one init() made, so part() searches the new
        // window.
        m_harness = ViewHarness::shown(QSize(width, 560));
        m_window = m_harness->window.get();
        m_harness->useTheme(dark);
        ConfirmDialog::Request r = request();
        r.title = QStringLiteral("Delete these downloads from the history for good?");
        r.message = QStringLiteral(
            "The files stay in their folder; only the entries and their thumbnails go. "
            "This cannot be undone.");
        ask(m_harness->page, std::move(r));
        const QImage shot = m_harness->shot(
            QStringLiteral("confirm-dialog-%1-%2.png").arg(width).arg(dark ? "dark" : "light"));
        QVERIFY(!shot.isNull());
        QWidget* card = part<QWidget>("Card");
        // The card's rectangle in window coordinates must fit inside the window, or the message
        // names where it went.
        const QRect onWindow(card->mapTo(m_window, QPoint(0, 0)), card->size());
        QVERIFY2(m_window->rect().contains(onWindow), qPrintable(QStringLiteral("card %1,%2 %3x%4")
                                                                     .arg(onWindow.x())
                                                                     .arg(onWindow.y())
                                                                     .arg(onWindow.width())
                                                                     .arg(onWindow.height())));
        auto* title = part<QLabel>("Title");
        // The title is given at least the height its wrapped text needs at its width.
        QVERIFY(title->height() >= title->heightForWidth(title->width()));
    }

    void noWindowHostAnswersNo() {
        QWidget stray;
        auto answer = ask(&stray, request());
        // With no host to show on, the answer is a no that is done before ask() returns.
        QVERIFY(answer->done);
        QVERIFY(!answer->confirmed);
    }

    // A tap counts only when the press and the release are both on the button.
    void roundTapButtonTapsOnARelease_data() {
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<int>("taps");
        QTest::newRow("inside") << QPoint(20, 20) << 1;
        QTest::newRow("dragged off") << QPoint(60, 20) << 0;
    }

    void roundTapButtonTapsOnARelease() {
        QFETCH(QPoint, releaseAt);
        QFETCH(int, taps);
        auto* button = new RoundTapButton(m_page, Qt::black);
        button->setGeometry(0, 0, 40, 40);
        auto* icon = new QWidget();
        button->setChild(icon, 8);
        button->show();
        int tapped = 0;
        button->onTap = [&tapped] { ++tapped; };
        // The child lets mouse events through, so presses on the icon reach the button.
        QVERIFY(icon->testAttribute(Qt::WA_TransparentForMouseEvents));
        press(button, QPoint(20, 20));
        // (60, 20) is outside the 40 by 40 button, so that release is a drag off and no tap.
        release(button, releaseAt);
        QCOMPARE(tapped, taps);
    }

    // The scroll area paints nothing: what lies below shows through it and its content.
    void transparentScrollAreaShowsWhatLiesBelow() {
        // A solid page colour makes any paint from the area or its content show up in the pixel
        // check.
        m_page->setAutoFillBackground(true);
        QPalette palette = m_page->palette();
        palette.setColor(QPalette::Window, QColor(10, 200, 30));
        m_page->setPalette(palette);
        auto* area = new TransparentScrollArea(m_page);
        area->setGeometry(0, 0, 200, 100);
        auto* content = new QWidget();
        content->setMinimumHeight(400);
        area->setContent(content);
        area->show();
        QCoreApplication::processEvents();
        QCOMPARE(area->widget(), content);
        QVERIFY(!content->autoFillBackground());
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        const QImage shot = m_window->grab(QRect(0, 0, 150, 100)).toImage();
        // (60, 50) lies over both the area and its content; seeing the page colour there means
        // neither painted.
        QCOMPARE(shot.pixelColor(60, 50), QColor(10, 200, 30));
    }

private:
    template <class T>
    T* part(const char* suffix) {
        // The search runs through the current m_window, which fitsNarrowWindows swaps; Q_ASSERT
        // checks the find only in debug builds.
        auto* found = m_window->findChild<T*>(QStringLiteral("test") + QLatin1String(suffix));
        Q_ASSERT(found);
        return found;
    }

    // Owns the window; the raw pointers below are borrowed from it and stay valid until cleanup()
    // resets it.
    std::unique_ptr<ViewHarness> m_harness;
    QWidget* m_window = nullptr;
    OverlayHost* m_host = nullptr;
    QWidget* m_page = nullptr;
};

QTEST_MAIN(ConfirmDialogTest)
#include "tst_confirm_dialog.moc"
