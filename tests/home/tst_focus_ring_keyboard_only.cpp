// Focus rings on the home screen come from the keyboard only. A click on a sidebar entry or on
// "Show All" moves the focus (the link field that had it goes with the home tab) without
// drawing a ring anywhere; Tab and Shift+Tab draw it around the control they reach, and the
// next click takes it away again. Input goes through the window, as the desktop delivers it.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/home_gallery_tools_section.h"
#include "home_page_world.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

class FocusRingKeyboardOnlyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    QWidget* m_window = nullptr;
    HomePage* m_page = nullptr;

    QList<FocusRing*> rings() const {
        QList<FocusRing*> shown;
        for (FocusRing* ring : m_window->findChildren<FocusRing*>()) {
            if (ring->isVisible()) {
                shown << ring;
            }
        }
        return shown;
    }

    // Where the focus is (the ring's owner, when one is drawn).
    static QString focusName() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                           : QStringLiteral("nothing");
    }

    QWidget* visible(const QString& name) const {
        for (QWidget* widget : m_window->findChildren<QWidget*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    // A click of the mouse in the middle of `widget`, delivered through the window.
    void clickThroughWindow(QWidget* widget) {
        QVERIFY(widget);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(m_window, widget->rect().center()));
        settleViews(4);
    }

    void keyThroughWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window->windowHandle(), key, modifiers);
        settleViews(4);
    }

    // The control with focus now has a ring, and it is the only one.
    void expectRingOnFocus(const char* after) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(focused, after);
        FocusRing* ring = FocusRing::of(focused);
        QVERIFY2(ring && ring->isVisible(),
                 qPrintable(QStringLiteral("no ring on %1 after %2")
                                .arg(focused->objectName(), QString::fromLatin1(after))));
        QCOMPARE(rings().size(), 1);
    }

    void expectNoRing(const char* after) {
        QVERIFY2(rings().isEmpty(), qPrintable(QStringLiteral("a ring (focus on %1) after %2")
                                                   .arg(focusName(), QString::fromLatin1(after))));
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void cleanup() { m_world.reset(); }

    void clicksDrawNoRingTabDoes_data() {
        QTest::addColumn<bool>("viaSidebar");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true}) {
            QTest::addRow("show-all-%s", dark ? "dark" : "light") << false << dark;
            QTest::addRow("sidebar-entry-%s", dark ? "dark" : "light") << true << dark;
        }
    }
    void clicksDrawNoRingTabDoes() {
        QFETCH(bool, viaSidebar);
        QFETCH(bool, dark);
        m_world = std::make_unique<HomePageWorld>(QSize(960, 760), HomePageWorld::sampleFolders("Travel"),
                                                  HomePageWorld::sampleRecords(), dark);
        m_window = m_world->harness->window.get();
        m_page = m_world->page;
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // The home tab gives the link field the focus.
        QTRY_COMPARE(focusName(), QStringLiteral("linkField"));

        // "Show All" of the gallery tools: the home tab and its focused field go, the focus
        // moves on (to the sidebar's collapse button), and no ring shows.
        HomeGalleryToolsSection* tools = nullptr;
        QTRY_VERIFY((tools = m_page->findChild<HomeGalleryToolsSection*>()));
        clickThroughWindow(tools->showAllButton());
        QTRY_COMPARE(m_page->tab(), int(HomeTab::galleryTools));
        settleViews(6);
        QVERIFY2(QApplication::focusWidget(), "focus went nowhere");
        if (viaSidebar) {
            // Then a sidebar entry, the focus staying where it went: still no ring.
            clickThroughWindow(visible(QStringLiteral("sidebarHistory")));
            QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
            settleViews(6);
            QVERIFY2(QApplication::focusWidget(), "focus went nowhere");
            expectNoRing("a click on History");
        } else {
            expectNoRing("a click on Show All");
        }

        m_world->harness->shot(QStringLiteral("focus-after-click-%1.png").arg(QTest::currentDataTag()));

        // Tab and Shift+Tab draw the ring where they go.
        keyThroughWindow(Qt::Key_Tab);
        expectRingOnFocus("Tab");
        m_world->harness->shot(QStringLiteral("focus-after-tab-%1.png").arg(QTest::currentDataTag()));
        QWidget* afterTab = QApplication::focusWidget();
        keyThroughWindow(Qt::Key_Tab);
        expectRingOnFocus("a second Tab");
        keyThroughWindow(Qt::Key_Tab, Qt::ShiftModifier);
        expectRingOnFocus("Shift+Tab");
        QCOMPARE(QApplication::focusWidget(), afterTab);

        // The next click takes the ring away, wherever the focus goes.
        clickThroughWindow(
            visible(viaSidebar ? QStringLiteral("sidebarHome") : QStringLiteral("sidebarHistory")));
        QTRY_COMPARE(m_page->tab(), viaSidebar ? int(HomeTab::home) : int(HomeTab::history));
        settleViews(6);
        expectNoRing("the next click");
    }
};

QTEST_MAIN(FocusRingKeyboardOnlyTest)
#include "tst_focus_ring_keyboard_only.moc"
