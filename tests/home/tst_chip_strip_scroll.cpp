// History's folder chip strip scrolled in the home screen's rounded content panel: after each
// step, by the wheel, by a touchpad drag (a stream of pixel wheel steps), by Tab and by the
// strip moved to a position, what the window holds on screen (its backing store) equals a
// fresh drawing of the same position: no stale copy of the panel's rounded border, or of
// anything else, is left across the strip.
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "home_page_world.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

class ChipStripScrollTest : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    QWidget* m_window = nullptr;
    QScrollArea* m_strip = nullptr;

    void open(int width, bool dark) {
        QList<DownloadFolderModel> folders;
        for (const QString& name : {QStringLiteral("Travel videos from the summer"),
                                    QStringLiteral("Lectures and talks worth keeping"),
                                    QStringLiteral("Music for the long drive")}) {
            folders << FakeHistoryStore::folder(QStringLiteral("f%1").arg(folders.size() + 1), name);
        }
        m_world =
            std::make_unique<HomePageWorld>(QSize(width, 700), folders, HomePageWorld::sampleRecords(), dark);
        m_window = m_world->harness->window.get();
        m_world->page->openHistoryTab();
        QTRY_VERIFY((m_strip = m_world->page->findChild<QScrollArea*>(QStringLiteral("historyChipStrip"))));
        QTRY_VERIFY(m_strip->isVisible());
        QTRY_VERIFY(m_strip->horizontalScrollBar()->maximum() > 0);
        settleViews(6);
    }

    // The strip and a few pixels around it (the panel's border above it), in the window.
    QRect stripArea() const {
        return QRect(m_strip->mapTo(m_window, QPoint(0, 0)), m_strip->size()).adjusted(-4, -4, 4, 0) &
               m_window->rect();
    }

    // What the screen shows: the window's backing store, once every pending paint is done.
    QImage onScreen() const {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
        const QRect area = stripArea();
        return m_window->screen()
            ->grabWindow(m_window->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // A fresh drawing of the window as it is now.
    QImage freshlyDrawn() const {
        return m_window->grab(stripArea()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The screen equals a fresh drawing; else the first differing pixel.
    void compareWithFresh(const QString& step) {
        const QImage shown = onScreen();
        const QImage fresh = freshlyDrawn();
        QCOMPARE(shown.size(), fresh.size());
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                    saveScreenshot(shown,
                                   QStringLiteral("chip-strip-shown-%1.png").arg(QTest::currentDataTag()));
                    saveScreenshot(fresh,
                                   QStringLiteral("chip-strip-fresh-%1.png").arg(QTest::currentDataTag()));
                    QFAIL(qPrintable(
                        QStringLiteral("%1 (scrolled to %2): (%3, %4) shows %5 where a fresh drawing has %6")
                            .arg(step)
                            .arg(m_strip->horizontalScrollBar()->value())
                            .arg(x)
                            .arg(y)
                            .arg(QColor(shown.pixel(x, y)).name(), QColor(fresh.pixel(x, y)).name())));
                }
            }
        }
    }

    void wheel(QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
        QWidget* viewport = m_strip->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase,
                          false);
        QCoreApplication::sendEvent(viewport, &event);
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void cleanup() { m_world.reset(); }

    void everyStepRepaintsWhatItMovesOver_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {640, 720}) {
            for (bool dark : {false, true}) {
                QTest::addRow("%d-%s", width, dark ? "dark" : "light") << width << dark;
            }
        }
    }
    void everyStepRepaintsWhatItMovesOver() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        open(width, dark);
        QScrollBar* bar = m_strip->horizontalScrollBar();
        compareWithFresh(QStringLiteral("at rest"));

        // The wheel, a notch at a time, there and back.
        for (int i = 0; bar->value() < bar->maximum() && i < 40; ++i) {
            wheel(QPoint(0, -120));
            compareWithFresh(QStringLiteral("wheel step %1").arg(i + 1));
        }
        QCOMPARE(bar->value(), bar->maximum());
        for (int i = 0; bar->value() > 0 && i < 40; ++i) {
            wheel(QPoint(0, 120));
            compareWithFresh(QStringLiteral("wheel back %1").arg(i + 1));
        }
        QCOMPARE(bar->value(), 0);

        // A touchpad drag: small pixel steps sideways.
        wheel({}, {}, Qt::ScrollBegin);
        for (int i = 0; bar->value() < bar->maximum() && i < 80; ++i) {
            wheel(QPoint(-40, 0), QPoint(-13, 0), Qt::ScrollUpdate);
            compareWithFresh(QStringLiteral("drag step %1").arg(i + 1));
        }
        wheel({}, {}, Qt::ScrollEnd);
        QVERIFY(bar->value() > 0);

        // Straight to positions, as the strip's scroll position can be set.
        for (int value : {0, bar->maximum() / 3, bar->maximum(), bar->maximum() / 2, 0}) {
            bar->setValue(value);
            compareWithFresh(QStringLiteral("moved to %1").arg(value));
        }

        // Tab along the chips: the strip follows the focus.
        QWidget* first = m_strip->widget()->findChild<QWidget*>(QStringLiteral("historyChipAll"));
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        int moved = 0;
        for (int i = 0; i < 8; ++i) {
            const int before = bar->value();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (!m_strip->widget()->isAncestorOf(QApplication::focusWidget())) {
                break;
            }
            moved += bar->value() != before ? 1 : 0;
            compareWithFresh(QStringLiteral("tab %1").arg(i + 1));
        }
        QVERIFY(moved > 0);
        for (int i = 0; i < 8 && bar->value() > 0; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            compareWithFresh(QStringLiteral("shift+tab %1").arg(i + 1));
        }
    }
};

QTEST_MAIN(ChipStripScrollTest)
#include "tst_chip_strip_scroll.moc"
