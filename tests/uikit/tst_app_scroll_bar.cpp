// The kit's scroll bar: no arrow buttons, a track kept clear of both ends, a handle whose size
// and place follow the content, the mouse and the wheel working as on any bar, and the look
// from the theme's tokens (light and dark). The kit's scroll areas carry it.
#include <QApplication>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/scroll_bar_theme.h"
#include "infrastructure/shared/views/app_scroll_bar.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

namespace {
// The style's answer for one part of `bar` as laid out now.
QRect partRect(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal) {
        option.state |= QStyle::State_Horizontal;
    }
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}
}  // namespace

class AppScrollBarTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    TransparentScrollArea* m_area = nullptr;
    AppScrollBar* m_bar = nullptr;

    // A window with a scroll area 300 high over content 1200 high, in the given theme.
    void open(bool dark) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 340);
        ThemeScope::set(m_window.get(), dark ? AppTheme::dark() : AppTheme::light());
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(20, 20, 20, 20);
        m_area = new TransparentScrollArea(m_window.get());
        auto* content = new QWidget();
        content->setMinimumHeight(1200);
        m_area->setContent(content, TransparentScrollArea::ContentFill::window);
        layout->addWidget(m_area);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        settleViews();
        m_bar = qobject_cast<AppScrollBar*>(m_area->verticalScrollBar());
        QVERIFY(m_bar);
        QVERIFY(m_bar->isVisible());
        QVERIFY(m_bar->maximum() > 0);
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void cleanup() { m_window.reset(); }

    // No arrows; the track stops the inset short of both ends; the handle is the visible share
    // of the content and runs from the track's start to its end.
    void noArrowsAndTheTrackKeepsClearOfTheEnds() {
        open(false);
        const ScrollBarTheme token = ScrollBarTheme::light();
        QCOMPARE(m_bar->width(), qRound(token.thickness));
        for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
                                         QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast}) {
            QVERIFY(partRect(m_bar, arrow).isEmpty());
        }
        const QRect track = m_bar->trackRect();
        QCOMPARE(track.top(), qRound(token.endInset));
        QCOMPARE(m_bar->height() - 1 - track.bottom(), qRound(token.endInset));
        QCOMPARE(partRect(m_bar, QStyle::SC_ScrollBarGroove), track);

        m_bar->setValue(0);
        QRect handle = m_bar->handleRect();
        QCOMPARE(partRect(m_bar, QStyle::SC_ScrollBarSlider), handle);
        QCOMPARE(handle.top(), track.top());
        // 300 of 1200 visible: a quarter of the track.
        QVERIFY2(qAbs(handle.height() -
                      track.height() * m_bar->pageStep() / (m_bar->maximum() + m_bar->pageStep())) <= 1,
                 qPrintable(QString::number(handle.height())));
        m_bar->setValue(m_bar->maximum());
        handle = m_bar->handleRect();
        QCOMPARE(handle.bottom(), track.bottom());
    }

    // A click on the track below the handle pages down, the handle drags, the wheel scrolls.
    void theMouseAndTheWheelWork() {
        open(false);
        m_bar->setValue(0);
        const QRect handle = m_bar->handleRect();
        const QPoint below(m_bar->width() / 2, handle.bottom() + 20);
        QTest::mouseClick(m_bar, Qt::LeftButton, Qt::NoModifier, below);
        QTRY_COMPARE(m_bar->value(), m_bar->pageStep());

        m_bar->setValue(0);
        const QPoint grab(m_bar->width() / 2, m_bar->handleRect().center().y());
        QTest::mousePress(m_bar, Qt::LeftButton, Qt::NoModifier, grab);
        UiTestKit::moveTo(m_bar, grab + QPoint(0, 60));
        QTest::mouseRelease(m_bar, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 60));
        const int travel = m_bar->trackRect().height() - m_bar->handleRect().height();
        const int expected = 60 * m_bar->maximum() / travel;
        QVERIFY2(qAbs(m_bar->value() - expected) <= m_bar->maximum() / travel + 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(m_bar->value()).arg(expected)));

        m_bar->setValue(0);
        QWidget* viewport = m_area->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        QVERIFY(m_bar->value() > 0);
    }

    // The handle in the token's colour of the theme, nothing in the ends, nothing at all when
    // there is nothing to scroll.
    void drawnFromTheTokens_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void drawnFromTheTokens() {
        QFETCH(bool, dark);
        open(dark);
        const ScrollBarTheme token = dark ? ScrollBarTheme::dark() : ScrollBarTheme::light();
        QCOMPARE(ScrollBarTheme::of(m_bar), token);
        const QColor page = (dark ? AppSurfaces::dark() : AppSurfaces::light()).background;
        m_bar->setValue(m_bar->maximum() / 2);
        QImage image = m_window->grab().toImage();
        const QPoint origin = m_bar->mapTo(m_window.get(), QPoint(0, 0));
        const QRect handle = m_bar->handleRect();
        QCOMPARE(image.pixelColor(origin + handle.center()).rgb(), token.handle.rgb());
        // Beside the painted handle (it is narrower than the bar) and in the ends: the page.
        QCOMPARE(image.pixelColor(origin + QPoint(0, handle.center().y())).rgb(), page.rgb());
        QCOMPARE(image.pixelColor(origin + QPoint(m_bar->width() / 2, 2)).rgb(), page.rgb());
        QCOMPARE(image.pixelColor(origin + QPoint(m_bar->width() / 2, m_bar->height() - 3)).rgb(),
                 page.rgb());

        m_area->widget()->setMinimumHeight(10);
        settleViews();
        image = m_window->grab().toImage();
        QVERIFY(m_bar->maximum() == 0 || !m_bar->isVisible());
        QCOMPARE(image.pixelColor(origin + QPoint(m_bar->width() / 2, m_bar->height() / 2)).rgb(),
                 page.rgb());
    }
};

QTEST_MAIN(AppScrollBarTest)
#include "tst_app_scroll_bar.moc"
