#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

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
// leaves them as they were, unless the control has the keyboard focus; the wheel alone never
// gives it the focus.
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

    void withFocusTheControlTakesTheWheel_data() { withoutFocusThePageScrolls_data(); }
    void withFocusTheControlTakesTheWheel() {
        QFETCH(int, control);
        QFETCH(int, notches);
        QWidget* target = m_controls[control];
        QApplication::setActiveWindow(m_window->window.get());
        target->setFocus(Qt::TabFocusReason);
        QVERIFY(target->hasFocus());
        QScrollBar* bar = m_page->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        const int value = valueOf(target);
        UiTestKit::wheel(target, notches);
        QVERIFY(valueOf(target) != value);
        QCOMPARE(bar->value(), before);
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
