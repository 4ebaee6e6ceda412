#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "infrastructure/shared/views/scroll_helpers.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "infrastructure/shared/views/wheel_guard.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

namespace {
// A value the wheel could change, as a number.
int valueOf(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentIndex();
    }
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        return spin->value();
    }
    return qobject_cast<QSlider*>(control)->value();
}
}  // namespace

// The wheel over a closed dropdown, a slider or a spin box scrolls the page they are on and
// leaves them as they were, focused or not (the keyboard still edits them); the wheel alone
// never gives them the focus. An inner scroll area at its end hands the wheel on to the page.
class WheelGuardTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewHarness> m_window;
    TransparentScrollArea* m_page = nullptr;
    QList<QWidget*> m_controls;

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void init() {
        m_window = ViewHarness::shown(QSize(400, 300));
        m_page = new TransparentScrollArea();
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        auto* combo = new QComboBox();
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        combo->setCurrentIndex(1);
        auto* spin = new QSpinBox();
        spin->setRange(0, 10);
        spin->setValue(5);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 10);
        slider->setValue(5);
        m_controls = {combo, spin, slider};
        column->addSpacing(200);
        for (QWidget* control : std::as_const(m_controls)) {
            column->addWidget(control);
            column->addSpacing(200);
        }
        m_page->setContent(content);
        m_window->setPage(m_page);
        settleViews();
    }
    void cleanup() { m_window.reset(); }

    void theControls() {
        for (QWidget* control : std::as_const(m_controls)) {
            QVERIFY(WheelGuard::editsByWheel(control));
        }
        QVERIFY(!WheelGuard::editsByWheel(m_page->verticalScrollBar()));
    }

    void withoutFocusThePageScrolls_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("notches");
        for (int i = 0; i < 3; ++i) {
            QTest::addRow("%d down", i) << i << -1;
            QTest::addRow("%d up", i) << i << 1;
        }
    }
    void withoutFocusThePageScrolls() {
        QFETCH(int, control);
        QFETCH(int, notches);
        QWidget* target = m_controls[control];
        QScrollBar* bar = m_page->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        const int value = valueOf(target);
        UiTestKit::wheel(target, notches);
        QCOMPARE(valueOf(target), value);
        QVERIFY(!target->hasFocus());
        QVERIFY2(notches < 0 ? bar->value() > before : bar->value() < before,
                 qPrintable(QString::number(bar->value())));
    }

    // Focus changes nothing: a control the user clicked or reached with Tab still passes the
    // wheel to the page, and the keyboard still edits it.
    void withFocusThePageStillScrolls_data() { withoutFocusThePageScrolls_data(); }
    void withFocusThePageStillScrolls() {
        QFETCH(int, control);
        QFETCH(int, notches);
        QWidget* target = m_controls[control];
        QApplication::setActiveWindow(m_window->window.get());
        target->setFocus(Qt::MouseFocusReason);
        QVERIFY(target->hasFocus());
        QScrollBar* bar = m_page->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        const int value = valueOf(target);
        UiTestKit::wheel(target, notches);
        QCOMPARE(valueOf(target), value);
        QVERIFY2(notches < 0 ? bar->value() > before : bar->value() < before,
                 qPrintable(QString::number(bar->value())));
        QTest::keyClick(target, notches < 0 ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(valueOf(target) != value);
    }

    // A scroll area inside the page that cannot move further the wheel's way hands the wheel
    // on to the page: a mouse's notch, and a touchpad's stroke that began while the inner area
    // could still move (Qt keeps the rest of such a stroke on the widget that took its start).
    void anInnerAreaAtItsEndHandsTheWheelOn_data() {
        QTest::addColumn<bool>("stroke");
        QTest::addColumn<bool>("sideways");
        QTest::addColumn<int>("notches");
        for (int notches : {-1, 1}) {
            const char* way = notches < 0 ? "down" : "up";
            QTest::addRow("mouse %s", way) << false << false << notches;
            QTest::addRow("touchpad %s", way) << true << false << notches;
            QTest::addRow("sideways strip %s", way) << false << true << notches;
        }
    }
    void anInnerAreaAtItsEndHandsTheWheelOn() {
        QFETCH(bool, stroke);
        QFETCH(bool, sideways);
        QFETCH(int, notches);
        auto* inner = new TransparentScrollArea();
        auto* tall = new QWidget();
        if (sideways) {
            // A one-line strip wider than the page, which the wheel moves sideways.
            tall->setFixedSize(2000, 40);
            inner->setFixedHeight(40);
            inner->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            ScrollHelpers::scrollSidewaysByWheel(inner);
        } else {
            tall->setFixedHeight(600);
            inner->setFixedHeight(120);
        }
        inner->setContent(tall);
        qobject_cast<QVBoxLayout*>(m_page->widget()->layout())->insertWidget(2, inner);
        settleViews();
        QScrollBar* innerBar = sideways ? inner->horizontalScrollBar() : inner->verticalScrollBar();
        QScrollBar* bar = m_page->verticalScrollBar();
        QVERIFY(innerBar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        QWidget* under = inner->viewport();
        const QPointF at = QRectF(under->rect()).center();
        const auto turn = [&](Qt::ScrollPhase phase, int delta) {
            QWheelEvent event(at, under->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, phase, false);
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::instance()->notify(under, &event);
        };
        if (stroke) {
            // The stroke begins away from the inner area's end: the inner area scrolls.
            innerBar->setValue(innerBar->maximum() / 2);
            const int middle = innerBar->value();
            turn(Qt::ScrollBegin, notches * 120);
            QVERIFY(innerBar->value() != middle);
        }
        // Down moves a sideways strip toward its far end, as it does a page.
        innerBar->setValue(notches < 0 ? innerBar->maximum() : 0);
        const int innerBefore = innerBar->value();
        const int before = bar->value();
        turn(stroke ? Qt::ScrollUpdate : Qt::NoScrollPhase, notches * 120);
        const int after = bar->value();
        if (stroke) {
            turn(Qt::ScrollEnd, 0);
        }
        QCOMPARE(innerBar->value(), innerBefore);
        QVERIFY2(notches < 0 ? after > before : after < before,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    // The page's own scroll bar is no setting: the wheel over it scrolls as ever.
    void theScrollBarStillScrolls() {
        QScrollBar* bar = m_page->verticalScrollBar();
        bar->setValue(0);
        UiTestKit::wheel(bar, -1);
        QVERIFY(bar->value() > 0);
    }
};

QTEST_MAIN(WheelGuardTest)
#include "tst_wheel_guard.moc"
