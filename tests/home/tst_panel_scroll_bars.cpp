// The scroll bars of the home screen's rounded content panel: every bar on screen is the kit's
// (no stock arrows), and History's bar, scrolled to either end, lies wholly inside the panel's
// rounded corners, at each width and in both themes.
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/home/presentation/pages/home_page.h"
#include "home_page_world.h"
#include "infrastructure/shared/theme/scroll_bar_theme.h"
#include "infrastructure/shared/views/app_scroll_bar.h"
#include "infrastructure/shared/views/neo_container.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

namespace {
// Builds 30 completed history records whose ids are distinct number strings, 1000 apart. That is
// enough rows that the test below can wait for the History list's vertical bar to reach a maximum
// above zero.
QList<DownloadHistoryModel> manyRecords() {
    QList<DownloadHistoryModel> records;
    for (int i = 0; i < 30; ++i) {
        records << FakeHistoryStore::record(QString::number(1700000000000LL + i * 1000),
                                            DownloadStatus::completed);
    }
    return records;
}
}  // namespace

// Each data row builds its own HomePageWorld at the row's width and theme. The cleanup slot drops
// it again, so no row sees another's window.
class PanelScrollBarsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;

    // Every scroll bar shown in the window is the kit's.
    static QStringList stockBars(QWidget* window) {
        // Collects one name for each visible bar that is not an AppScrollBar; an empty list means
        // every bar on screen is the kit's. A scroll area's bars sit in a container widget inside
        // the area, so the grandparent's object name points at the owning area, and "?" stands in
        // when there is none.
        QStringList stock;
        for (QScrollBar* bar : window->findChildren<QScrollBar*>()) {
            if (bar->isVisible() && !qobject_cast<AppScrollBar*>(bar)) {
                stock << (bar->parentWidget() && bar->parentWidget()->parentWidget()
                              ? bar->parentWidget()->parentWidget()->objectName()
                              : QStringLiteral("?"));
            }
        }
        return stock;
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void cleanup() { m_world.reset(); }

    // The rows come from ViewRows, pairing each width with both themes; the data tag later names
    // the screenshot.
    void historyBarFitsThePanel_data() { ViewRows::addWidthThemeRows(); }
    void historyBarFitsThePanel() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_world = std::make_unique<HomePageWorld>(QSize(width, 700), HomePageWorld::sampleFolders("Travel"),
                                                  manyRecords(), dark);
        QWidget* window = m_world->harness->window.get();
        HomePage* page = m_world->page;
        // Checks the Home tab first, before History adds its own list and bar.
        QStringList stock = stockBars(window);
        QVERIFY2(stock.isEmpty(), qPrintable(stock.join(", ")));

        page->openHistoryTab();
        QScrollArea* records = nullptr;
        // The assignment sits inside the retried check, so the lookup repeats until the History
        // list exists.
        QTRY_VERIFY((records = page->findChild<QScrollArea*>(QStringLiteral("historyRecords"))));
        // Waits until the rows overflow, since a bar with a zero maximum has no handle travel to
        // test at its ends.
        QTRY_VERIFY(records->verticalScrollBar()->maximum() > 0);
        settleViews(6);
        stock = stockBars(window);
        QVERIFY2(stock.isEmpty(), qPrintable(stock.join(", ")));
        // A stock QScrollBar would make this cast null.
        auto* bar = qobject_cast<AppScrollBar*>(records->verticalScrollBar());
        QVERIFY(bar);
        QVERIFY(bar->isVisible());

        // The panel's inside, clipped to its rounded corners.
        QWidget* clip = static_cast<NeoContainer*>(page->contentPanel())->child();
        QVERIFY(clip);
        const QRegion inside = clip->mask();
        // An empty mask would contain no point at all, so the corner checks below would say
        // nothing about the corners.
        QVERIFY(!inside.isEmpty());
        const ScrollBarTheme token = ScrollBarTheme::of(bar);
        // Tests both ends of the travel, where the handle comes closest to the panel's rounded top
        // and bottom corners.
        for (int value : {0, bar->maximum()}) {
            bar->setValue(value);
            settleViews(3);
            const QRect handle = bar->handleRect();
            // The handle rect can be wider than what is painted. The face keeps the handle's
            // height but takes the theme's handle width, centred on it. For example, a handle from
            // x 0 to 11 has centre x 5, and a width of 6 gives a face from x 2 to 7.
            const int side = qRound(token.handleWidth);
            const QRect face(handle.center().x() - side / 2, handle.top(), side, handle.height());
            for (const QPoint& corner :
                 {face.topLeft(), face.topRight(), face.bottomLeft(), face.bottomRight()}) {
                // The mask is in the clip widget's coordinates, so each corner is mapped there
                // before the test.
                const QPoint inClip = bar->mapTo(clip, corner);
                QVERIFY2(
                    inside.contains(inClip),
                    qPrintable(QStringLiteral("at %1 the handle's corner (%2, %3) lies outside the panel")
                                   .arg(value)
                                   .arg(inClip.x())
                                   .arg(inClip.y())));
            }
        }
        // Named after the data tag, so each width and theme leaves its own image.
        m_world->harness->shot(QStringLiteral("panel-bar-%1.png").arg(QTest::currentDataTag()));
    }
};

QTEST_MAIN(PanelScrollBarsTest)
#include "tst_panel_scroll_bars.moc"
