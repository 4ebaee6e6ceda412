/*
 * Tests OverlayHost, which stacks routes such as sheets and dialogs, toasts, snack bars and a
 * cover over a window's page, along with the bottom sheet and alert dialog built on it. capture()
 * turns an awaitable open into an outcome whose done and value fields are set later on the event
 * loop, which is why tests wait for them with QTRY_VERIFY. A fresh 1200x800 harness is made in
 * init() and dropped in cleanup(), which also restores the real clock and a zero animation scale.
 * initTestCase() calls init() as well, and the per-test init() then replaces that harness.
 */
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "infrastructure/shared/views/app_alert_dialog.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/app_toast.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/toast_view.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

using namespace UiTestKit;

namespace {
// Builds route content parented to the widget the host passes in, with its background auto-filled.
QWidget* label(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setAutoFillBackground(true);
    return l;
}
}  // namespace

class OverlayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { init(); }

    void init() {
        m_harness = ViewHarness::shown(QSize(1200, 800));
        m_window = m_harness->window.get();
        m_host = m_harness->host;
        m_page = m_harness->page;
    }

    void cleanup() {
        useManualClock(false);
        Motion::setDurationScale(0.0);
        m_harness.reset();
    }

    // of() finds the host from the window itself or from any widget nested under its page. An
    // unrelated widget gives nullptr. Both host and page follow the window's size.
    void hostIsFoundFromAnyWidgetOfItsWindow() {
        auto* deep = new QWidget(new QWidget(m_page));
        QCOMPARE(OverlayHost::of(deep), m_host);
        QCOMPARE(OverlayHost::of(m_window), m_host);
        QWidget stray;
        QCOMPARE(OverlayHost::of(&stray), nullptr);
        QCOMPARE(m_host->geometry(), m_window->rect());
        m_window->resize(900, 700);
        QCOMPARE(m_host->size(), QSize(900, 700));
        QCOMPARE(m_page->size(), QSize(900, 700));
    }

    void sideSheetSitsOnTheRightEdgeAtFullHeight() {
        QPointer<QWidget> content;
        auto outcome = capture(AppBottomSheet::show(m_page, [&](QWidget* parent) {
            content = label(parent, QStringLiteral("sheet"));
            return content.data();
        }));
        QVERIFY(content);
        // At 1200 wide the sheet is a 450-wide panel on the right edge at full height, and it
        // keeps that shape after a resize.
        QCOMPARE(content->geometry(), QRect(1200 - 450, 0, 450, 800));
        m_window->resize(1000, 600);
        QCOMPARE(content->geometry(), QRect(1000 - 450, 0, 450, 600));
        QVERIFY(!outcome->done);
    }

    // The sheet slides in over 300 ms from x=1200, just off the right edge, to 1200-450=750, and
    // slides out over another 300 ms before its content is deleted.
    void sideSheetSlidesInFromTheRight() {
        Motion::setDurationScale(1.0);
        useManualClock(true);
        QPointer<QWidget> content;
        capture(AppBottomSheet::show(m_page, [&](QWidget* parent) {
            content = label(parent, QStringLiteral("sheet"));
            return content.data();
        }));
        QCOMPARE(content->x(), 1200);
        Motion::advance(150);
        QVERIFY(content->x() > 750 && content->x() < 1200);
        // Ease-out: more than half the way after half the time.
        QVERIFY(content->x() < 975);
        Motion::advance(150);
        QCOMPARE(content->x(), 750);
        OverlayHost::pop(content);
        Motion::advance(299);
        QVERIFY(content);
        Motion::advance(1);
        // QTRY is used because deletion completes on the event loop after the slide ends.
        QTRY_VERIFY(!content);
    }

    void resultArrivesOnClose_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << QVariant(QStringLiteral("/tmp/out.mp4"));
        QTest::newRow("number") << QVariant(42);
    }
    void resultArrivesOnClose() {
        QFETCH(QVariant, value);
        QPointer<QWidget> content;
        auto outcome = capture(AppBottomSheet::show(m_page, [&](QWidget* parent) {
            content = label(parent, QStringLiteral("sheet"));
            return content.data();
        }));
        OverlayRoute* route = OverlayHost::routeOf(content);
        QVERIFY(m_host->isShown(route));
        // pop() returns true when it closes the route, and false on the second call because the
        // route is already gone.
        QVERIFY(OverlayHost::pop(content, value));
        QVERIFY(!m_host->isShown(route));
        // Awaiters resume on the event loop, never inside the close call.
        QVERIFY(!outcome->done);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value, std::optional<QVariant>(value));
        QVERIFY(!OverlayHost::pop(content, value));
    }

    void typedResult() {
        QPointer<QWidget> content;
        std::optional<QString> got;
        bool done = false;
        // The closure must outlive the coroutine: its captures are read through it after resuming.
        auto run = [&]() -> QCoro::Task<> {
            // Named: a builder converted inside the co_await expression would be destroyed twice.
            ContentBuilder builder = [&](QWidget* parent) {
                content = label(parent, QStringLiteral("sheet"));
                return content.data();
            };
            got = co_await AppBottomSheet::showFor<QString>(m_page, std::move(builder));
            done = true;
        };
        // The coroutine runs until its co_await, so content exists by the time pop is called.
        auto task = run();
        OverlayHost::pop(content, QStringLiteral("picked"));
        QTRY_VERIFY(done);
        QCOMPARE(got, std::optional<QString>(QStringLiteral("picked")));
    }

    void barrierClick_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("dismissible") << true;
        QTest::newRow("not dismissible") << false;
    }
    // With the panel at x 750..1200, a click at 1000 lands inside it and a click at 200 lands on
    // the barrier. The barrier click and Escape close the sheet only when it is dismissible, and
    // that close yields no value.
    void barrierClick() {
        QFETCH(bool, dismissible);
        QPointer<QWidget> content;
        auto outcome =
            capture(AppBottomSheet::show(m_page,
                                         [&](QWidget* parent) {
                                             content = label(parent, QStringLiteral("sheet"));
                                             return content.data();
                                         },
                                         {.isDismissible = dismissible, .enableDrag = dismissible}));
        OverlayRoute* route = OverlayHost::routeOf(content);
        // A click inside the panel never dismisses.
        clickAt(m_window, QPoint(1000, 400));
        QVERIFY(m_host->isShown(route));
        clickAt(m_window, QPoint(200, 400));
        QCOMPARE(m_host->isShown(route), !dismissible);
        QTest::keyClick(route, Qt::Key_Escape);
        QCOMPARE(m_host->isShown(route), !dismissible);
        if (dismissible) {
            QTRY_VERIFY(outcome->done);
            QCOMPARE(outcome->value, std::nullopt);
        } else {
            // Pending events are flushed to show that no late completion is waiting.
            QCoreApplication::processEvents();
            QVERIFY(!outcome->done);
            // A sheet that cannot be dismissed closes only through pop, and here its value is
            // true.
            OverlayHost::pop(content, true);
            QTRY_VERIFY(outcome->done);
            QCOMPARE(outcome->value, std::optional<QVariant>(true));
        }
    }

    // A dialog route covers the page: hit-testing at the button's spot finds the top route's
    // widget instead of the button, and routesChanged fires once for the push.
    void routesBlockThePageBelow() {
        auto* button = new QWidget(m_page);
        button->setGeometry(10, 10, 100, 40);
        QSignalSpy routes(m_host, &OverlayHost::routesChanged);
        m_host->push(RouteOptions::dialog(false),
                     [](QWidget* parent) { return label(parent, QStringLiteral("d")); });
        QWidget* atButton = m_window->childAt(QPoint(20, 20));
        QVERIFY(atButton != button);
        QCOMPARE(OverlayHost::routeOf(atButton), m_host->topRoute());
        QCOMPARE(routes.count(), 1);
    }

    // The window must be active for focus changes to be observable through
    // QApplication::focusWidget.
    void keyboardStaysWithTheTopLayer() {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        auto* below = new QLineEdit(m_page);
        below->show();
        below->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), below);
        QPointer<QLineEdit> field;
        const RouteHandle dialog = m_host->push(RouteOptions::dialog(), [&](QWidget* parent) {
            field = new QLineEdit(parent);
            field->setFocus();
            return field.data();
        });
        // Opening the dialog moves focus to the field its content focused.
        QCOMPARE(QApplication::focusWidget(), field.data());
        // Focus cannot be moved below, and keys sent there are dropped.
        below->setFocus();
        QCOMPARE(QApplication::focusWidget(), field.data());
        QTest::keyClicks(below, QStringLiteral("abc"));
        QCOMPARE(below->text(), QString());
        QTest::keyClicks(field, QStringLiteral("name"));
        QCOMPARE(field->text(), QStringLiteral("name"));
        // Escape closes the dismissible dialog and focus goes back where it was.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!m_host->isShown(dialog));
        QCOMPARE(QApplication::focusWidget(), below);
    }

    // Closing the lower route a leaves b on top. A second close of a returns false, and the handle
    // becomes null once its route is deleted.
    void closingByHandleLeavesTheOthers() {
        const RouteHandle a =
            m_host->push(RouteOptions::dialog(), [](QWidget* p) { return label(p, QStringLiteral("a")); });
        const RouteHandle b =
            m_host->push(RouteOptions::dialog(), [](QWidget* p) { return label(p, QStringLiteral("b")); });
        QCOMPARE(m_host->topRoute(), b.data());
        QVERIFY(m_host->close(a));
        QVERIFY(!m_host->isShown(a));
        QVERIFY(m_host->isShown(b));
        QCOMPARE(m_host->topRoute(), b.data());
        QVERIFY(!m_host->close(a));
        QTRY_VERIFY(!a);
        QCOMPARE(m_host->routes(), QList<OverlayRoute*>{b.data()});
    }

    void dialogIsCentredWithinItsInsets() {
        QPointer<QWidget> content;
        RouteOptions options = RouteOptions::dialog();
        options.maxWidth = 440;
        options.inset = QMargins(24, 24, 24, 24);
        m_host->push(options, [&](QWidget* parent) {
            content = label(parent, QStringLiteral("dialog"));
            content->setFixedHeight(200);
            return content.data();
        });
        // The 440-wide, 200-high dialog is centred in 1200x800: x=(1200-440)/2=380 and
        // y=(800-200)/2=300.
        QCOMPARE(content->geometry(), QRect((1200 - 440) / 2, (800 - 200) / 2, 440, 200));
        m_window->resize(300, 800);
        // When the window is narrower than maxWidth plus insets, the width shrinks to the window
        // width less 24 on each side: 300-48=252.
        QCOMPARE(content->width(), 300 - 48);
    }

    void coverLiesAboveEverythingAndKeepsTheRest() {
        const RouteHandle sheet = m_host->push(AppBottomSheet::routeOptions({}),
                                               [](QWidget* p) { return label(p, QStringLiteral("s")); });
        AppToast::show(m_page, QStringLiteral("hello"));
        auto* cover = label(nullptr, QStringLiteral("maintenance"));
        m_host->setCover(cover);
        // The sample points cover the top-left corner, the toast's corner, the sheet panel and the
        // bottom edge; each must hit the cover or a child of it.
        for (QPoint at : {QPoint(5, 5), QPoint(1180, 20), QPoint(1000, 400), QPoint(600, 790)}) {
            QWidget* hit = m_window->childAt(at);
            QVERIFY2(hit == cover || cover->isAncestorOf(hit),
                     qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        }
        // Clicks and Escape do not reach the sheet below.
        clickAt(m_window, QPoint(200, 400));
        QTest::keyClick(cover, Qt::Key_Escape);
        QVERIFY(m_host->isShown(sheet));
        QPointer<QWidget> gone = cover;
        // Clearing the cover deletes the old one later, and the sheet is hit again and stays open.
        m_host->setCover(nullptr);
        QTRY_VERIFY(!gone);
        QVERIFY(m_host->isShown(sheet));
        QCOMPARE(OverlayHost::routeOf(m_window->childAt(QPoint(1000, 400))), sheet.data());
    }

    void toastSitsTopRightAndGoesAfterThreeSeconds() {
        useManualClock(true);
        AppToast::show(m_page, QStringLiteral("Saved"));
        QCOMPARE(m_host->toasts().size(), 1);
        auto* toast = qobject_cast<ToastView*>(m_host->toasts().first());
        QCOMPARE(toast->message(), QStringLiteral("Saved"));
        QCOMPARE(toast->kind(), ToastKind::Info);
        // The toast stands 16 pixels from the window's right edge and 16 from its top.
        QCOMPARE(toast->geometry().right() + 1, 1200 - 16);
        QCOMPARE(toast->y(), 16);
        Motion::advance(1000);
        // The third argument true makes this an Error toast, and the newest toast is listed first.
        AppToast::show(m_page, QStringLiteral("Failed"), true);
        auto* second = qobject_cast<ToastView*>(m_host->toasts().first());
        QCOMPARE(second->kind(), ToastKind::Error);
        // The newest stands on top; the older one moves down.
        QCOMPARE(second->y(), 16);
        QVERIFY(toast->y() > second->geometry().bottom());
        // The first toast lives 3000 ms: it is still there at 2999 ms and gone at 3000 ms, after
        // which the second moves back up to 16.
        Motion::advance(1999);
        QCOMPARE(m_host->toasts().size(), 2);
        Motion::advance(1);
        QCOMPARE(m_host->toasts(), QList<QWidget*>{second});
        QCOMPARE(second->y(), 16);
        QPointer<ToastView> first = toast;
        QTRY_VERIFY(!first);
    }

    // Snack bars queue: the first is 400 wide, centred at x=(1200-400)/2=400 with its bottom 10
    // pixels above the window's bottom. After 4000 ms it is replaced by the next one.
    void snackBarsShowOneAtATime() {
        useManualClock(true);
        m_host->showSnackBar({QStringLiteral("one")});
        m_host->showSnackBar({QStringLiteral("two"), QColor(Qt::red)});
        QWidget* bar = m_host->currentSnackBar();
        QVERIFY(bar);
        QCOMPARE(bar->width(), 400);
        QCOMPARE(bar->x(), (1200 - 400) / 2);
        QCOMPARE(bar->geometry().bottom() + 1, 800 - 10);
        QCOMPARE(bar->findChild<QLabel*>()->text(), QStringLiteral("one"));
        Motion::advance(4000);
        QTRY_VERIFY(m_host->currentSnackBar() && m_host->currentSnackBar() != bar);
        QCOMPARE(m_host->currentSnackBar()->findChild<QLabel*>()->text(), QStringLiteral("two"));
        m_host->hideCurrentSnackBar();
        // With nothing left in the queue, hiding the current bar leaves none.
        QVERIFY(!m_host->currentSnackBar());
    }

    void alertDialogAnswersWithTheChosenAction() {
        const QList<AppAlertDialog::Action> actions{{QStringLiteral("Cancel"), false, QColor(0xFF9E9E9E)},
                                                    {QStringLiteral("Delete"), true, QColor(0xFFF44336)}};
        auto outcome = capture(AppAlertDialog::show(m_page, QStringLiteral("Delete folder?"),
                                                    QStringLiteral("It goes."), actions));
        OverlayRoute* dialog = m_host->topRoute();
        QVERIFY(dialog);
        const auto buttons = dialog->findChildren<AppButton*>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(1)->label(), QStringLiteral("Delete"));
        click(buttons.at(1));
        QTRY_VERIFY(outcome->done);
        // The chosen action's boolean becomes the dialog's result, so Delete answers true.
        QCOMPARE(outcome->value, std::optional<QVariant>(true));

        outcome = capture(AppAlertDialog::show(m_page, QStringLiteral("Delete folder?"), QString(), actions));
        // A click on the barrier of the second dialog dismisses it with no value.
        clickAt(m_window, QPoint(5, 5));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value, std::nullopt);
    }

    // Destroying the harness destroys the host, and the still-open route's waiter then finishes
    // with no value.
    void destroyedHostAnswersItsWaiters() {
        auto outcome = capture(
            m_host->open(RouteOptions::dialog(), [](QWidget* p) { return label(p, QStringLiteral("x")); }));
        m_harness.reset();
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value, std::nullopt);
    }

private:
    // The same borrowed-pointer fixture as in the other suites: valid only between init() and
    // cleanup().
    std::unique_ptr<ViewHarness> m_harness;
    QWidget* m_window = nullptr;
    OverlayHost* m_host = nullptr;
    QWidget* m_page = nullptr;
};

// Generates main(); the .moc include is needed for the Q_OBJECT class defined in this file.
QTEST_MAIN(OverlayTest)
#include "tst_overlay.moc"
