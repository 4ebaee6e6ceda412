#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/focus_ring_theme.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/app_list_tile.h"
#include "infrastructure/shared/views/focus_order.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_circle_icon_button.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "support/ui_test_kit.h"

using namespace UiTestKit;

// The keyboard on the kit's pressable views and in the overlay host: which views Tab stops
// at, the focus ring, Enter and Space pressing with the press effect, the order of Tab, and
// Escape.
class KeyboardTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    OverlayHost* m_host = nullptr;
    QWidget* m_page = nullptr;

    QWidget* focused() const { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(focused() ? focused() : m_window.get(), Qt::Key(k), mods);
        QCoreApplication::processEvents();
    }
    NeoContainer* container(QWidget* parent, const QString& name, std::function<void()> onTap,
                            bool animate = true) {
        auto* c =
            new NeoContainer({Qt::white, 12, animate, QMargins(12, 8, 12, 8), 4}, new QLabel(name), parent);
        c->setObjectName(name);
        if (onTap) {
            c->setOnTap(std::move(onTap));
        }
        return c;
    }

private Q_SLOTS:
    void initTestCase() { UiTestKit::init(); }

    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_host = new OverlayHost(m_window.get());
        m_page = new QWidget();
        m_host->setPage(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
    }

    void cleanup() {
        useManualClock(false);
        m_window.reset();
    }

    // Only a view that does something takes focus, and only from Tab (a click leaves focus
    // where the user types).
    void focusOnlyWhereThereIsAnAction() {
        auto* layout = new QVBoxLayout(m_page);
        auto* field = new QLineEdit(m_page);
        layout->addWidget(field);
        NeoContainer* action = container(m_page, QStringLiteral("action"), [] {});
        NeoContainer* still = container(
            m_page, QStringLiteral("still"), [] {}, false);
        NeoContainer* bare = container(m_page, QStringLiteral("bare"), {});
        auto* round = new NeoCircleIconButton(
            new IconView(MaterialIcons::close, 24), Qt::white, [] {}, m_page);
        for (QWidget* w : QList<QWidget*>{action, still, bare, round}) {
            layout->addWidget(w);
        }
        QCoreApplication::processEvents();
        QCOMPARE(action->focusPolicy(), Qt::TabFocus);
        QCOMPARE(round->focusPolicy(), Qt::TabFocus);
        QCOMPARE(still->focusPolicy(), Qt::NoFocus);
        QCOMPARE(bare->focusPolicy(), Qt::NoFocus);
        // Someone listening to the tap makes it a stop too.
        connect(bare, &NeoPressable::tapped, this, [] {});
        QCOMPARE(bare->focusPolicy(), Qt::TabFocus);
        // Turning the press off takes the focus away.
        action->setFocus(Qt::TabFocusReason);
        QVERIFY(action->hasFocus());
        action->setAnimateOnTap(false);
        QVERIFY(!action->hasFocus());

        field->setFocus();
        click(round);
        QVERIFY(field->hasFocus());
    }

    // The key going down presses the face onto its shadow; coming up taps once; the face
    // springs back 100 ms later.
    void keysPressAndTap_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("taps");
        QTest::newRow("Space") << int(Qt::Key_Space) << 1;
        QTest::newRow("Return") << int(Qt::Key_Return) << 1;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << 1;
        QTest::newRow("a letter does nothing") << int(Qt::Key_A) << 0;
    }
    void keysPressAndTap() {
        QFETCH(int, key);
        QFETCH(int, taps);
        useManualClock(true);
        int tapped = 0;
        auto* layout = new QVBoxLayout(m_page);
        NeoContainer* button = container(m_page, QStringLiteral("button"), [&tapped] { ++tapped; });
        layout->addWidget(button);
        QCoreApplication::processEvents();
        button->setFocus(Qt::TabFocusReason);

        QTest::keyPress(button, Qt::Key(key));
        Motion::advance(NeoContainer::kPressMs);
        QCOMPARE(button->isPressed(), taps > 0);
        QCOMPARE(tapped, 0);
        // A held key repeats without tapping again.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(button, &repeat);
        QTest::keyRelease(button, Qt::Key(key));
        QCOMPARE(tapped, taps);
        if (taps) {
            QVERIFY(button->isPressed());
            Motion::advance(NeoPressable::kReleaseDelayMs + NeoContainer::kPressMs);
            QVERIFY(!button->isPressed());
            QCOMPARE(button->pressProgress(), 0.0);
        }
    }

    // Focus leaving between the key going down and up cancels the press.
    void focusLossCancelsAPress() {
        int tapped = 0;
        auto* layout = new QVBoxLayout(m_page);
        NeoContainer* button = container(m_page, QStringLiteral("button"), [&tapped] { ++tapped; });
        auto* field = new QLineEdit(m_page);
        layout->addWidget(button);
        layout->addWidget(field);
        QCoreApplication::processEvents();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyPress(button, Qt::Key_Space);
        QVERIFY(button->isPressed());
        field->setFocus();
        QTest::keyRelease(field, Qt::Key_Space);
        QCOMPARE(tapped, 0);
        QVERIFY(!button->isPressed());
    }

    // Pointer-driven views of the kit (not framed ones) press from the keyboard the same way.
    void flatControlsPressFromTheKeyboard() {
        int pressed = 0;
        auto* layout = new QVBoxLayout(m_page);
        auto* button =
            new AppButton(QStringLiteral("OK"), AppButton::Variant::Text, [&pressed] { ++pressed; });
        auto* tile = new AppListTile(MaterialIcons::folder, Qt::black, QStringLiteral("Folder"), {},
                                     [&pressed] { pressed += 10; });
        layout->addWidget(button);
        layout->addWidget(tile);
        QCoreApplication::processEvents();
        for (QWidget* w : QList<QWidget*>{button, tile}) {
            QCOMPARE(w->focusPolicy(), Qt::TabFocus);
        }
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(pressed, 1);
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key_Space);
        QCOMPARE(pressed, 11);
        // Disabled: the key does nothing.
        button->setEnabled(false);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(pressed, 11);
    }

    // The ring exists while the view has focus, surrounds it, and is drawn in the theme's
    // ring colour (light and dark).
    void focusRingFollowsFocus_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void focusRingFollowsFocus() {
        QFETCH(bool, dark);
        ThemeScope::set(m_window.get(), dark ? AppTheme::dark() : AppTheme::light());
        auto* layout = new QVBoxLayout(m_page);
        layout->setContentsMargins(40, 40, 40, 40);
        NeoContainer* button = container(m_page, QStringLiteral("button"), [] {});
        auto* field = new QLineEdit(m_page);
        layout->addWidget(button);
        layout->addWidget(field);
        layout->addStretch(1);
        QCoreApplication::processEvents();
        QVERIFY(!FocusRing::of(button));
        button->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        FocusRing* ring = FocusRing::of(button);
        QVERIFY(ring);
        QVERIFY(ring->isVisible());
        QVERIFY(ring->geometry().contains(button->geometry()));
        QVERIFY(ring->testAttribute(Qt::WA_TransparentForMouseEvents));

        const FocusRingTheme token = dark ? FocusRingTheme::dark() : FocusRingTheme::light();
        QCOMPARE(FocusRingTheme::of(button), token);
        // Left of the face, at the middle of its height, the ring's line lies gap + width/2 out.
        const QImage image = m_window->grab().toImage();
        const QRectF face = button->faceRect();
        const QPoint onRing = button->mapTo(
            m_window.get(), QPointF(face.left() - token.gap - token.width / 2, face.center().y()).toPoint());
        QCOMPARE(image.pixelColor(onRing).rgb(), token.color.rgb());

        field->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(!FocusRing::of(button));
    }

    // The ring is the keyboard's: focus that moves after a click (the focused field goes away
    // with what the click changed) shows none, Tab and Shift+Tab show it, a click takes it
    // away, and a key brings it back on the control that has focus. Input comes through the
    // window, as from the desktop.
    void ringsForTheKeyboardOnly() {
        auto* layout = new QVBoxLayout(m_page);
        auto* field = new QLineEdit(m_page);
        NeoContainer* first = container(m_page, QStringLiteral("first"), [] {});
        NeoContainer* second = container(m_page, QStringLiteral("second"), [field] { field->hide(); });
        layout->addWidget(field);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addStretch(1);
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        field->setFocus();
        QCoreApplication::processEvents();
        QWindow* window = m_window->windowHandle();
        const auto clickOn = [this, window](QWidget* widget) {
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                              widget->mapTo(m_window.get(), widget->rect().center()));
            QCoreApplication::processEvents();
        };
        const auto keyThrough = [window](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QTest::keyClick(window, k, mods);
            QCoreApplication::processEvents();
        };

        // The click hides the focused field: focus moves on to a control, with no ring.
        clickOn(second);
        QVERIFY(field->isHidden());
        QWidget* moved = focused();
        QVERIFY(moved == first || moved == second);
        QVERIFY(!FocusRing::of(moved));

        keyThrough(Qt::Key_Tab);
        QVERIFY(focused() != moved);
        QVERIFY(FocusRing::of(focused()));
        keyThrough(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(), moved);
        QVERIFY(FocusRing::of(moved));

        // A click elsewhere (it takes no focus) removes the ring; the next key shows it again.
        clickOn(m_page);
        QCOMPARE(focused(), moved);
        QVERIFY(!FocusRing::of(moved));
        keyThrough(Qt::Key_Shift);  // a modifier alone is no keyboard use
        QVERIFY(!FocusRing::of(moved));
        keyThrough(Qt::Key_Down);
        QVERIFY(FocusRing::of(moved));

        // Focus the window's activation hands out is no key press either; the next key is.
        QWidget* other = moved == first ? second : first;
        other->setFocus(Qt::ActiveWindowFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(focused(), other);
        QVERIFY(!FocusRing::of(other));
        keyThrough(Qt::Key_Down);
        QVERIFY(FocusRing::of(other));
    }

    // A scroll area Tab stops at (its keys scroll it) shows the ring like any control.
    void scrollAreasShowTheRing() {
        auto* layout = new QVBoxLayout(m_page);
        NeoContainer* before = container(m_page, QStringLiteral("before"), [] {});
        auto* area = new TransparentScrollArea(m_page);
        area->setContent(new QLabel(QStringLiteral("Only words here")));
        layout->addWidget(before);
        layout->addWidget(area);
        QCoreApplication::processEvents();
        QVERIFY(FocusOrder::chain(m_page).contains(area));
        before->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), area);
        QVERIFY(FocusRing::of(area));
        // Drawn just inside the area's edges, which would clip a ring around it.
        const QImage image = m_window->grab().toImage();
        const QPoint onRing = area->mapTo(m_window.get(), QPoint(1, area->height() / 2));
        QCOMPARE(image.pixelColor(onRing).rgb(), FocusRingTheme::of(area).color.rgb());
    }

    // Tab follows the layouts (what the user reads), not the order the views were made in;
    // it wraps around, Shift+Tab goes back, and an open sheet keeps Tab inside itself.
    void tabFollowsTheLayoutAndStaysInTheTopLayer() {
        auto* column = new QVBoxLayout(m_page);
        auto* row = new QHBoxLayout();
        // Made bottom-up, right to left.
        NeoContainer* bottom = container(m_page, QStringLiteral("bottom"), [] {});
        NeoContainer* right = container(m_page, QStringLiteral("right"), [] {});
        NeoContainer* left = container(m_page, QStringLiteral("left"), [] {});
        auto* field = new QLineEdit(m_page);
        field->setObjectName(QStringLiteral("field"));
        column->addWidget(field);
        row->addWidget(left);
        row->addWidget(right);
        column->addLayout(row);
        column->addWidget(bottom);
        QCoreApplication::processEvents();

        const QList<QWidget*> expected{field, left, right, bottom};
        QCOMPARE(FocusOrder::chain(m_page), expected);
        field->setFocus();
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            key(Qt::Key_Tab);
            visited << focused()->objectName();
        }
        QCOMPARE(visited, (QStringList{"left", "right", "bottom", "field"}));
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(), bottom);

        // A sheet on top: Tab goes round its own controls only.
        m_host->push(RouteOptions::sidePanel(), [this](QWidget* parent) -> QWidget* {
            auto* sheet = new QWidget(parent);
            auto* layout = new QVBoxLayout(sheet);
            layout->addWidget(container(sheet, QStringLiteral("first"), [] {}));
            layout->addWidget(container(sheet, QStringLiteral("second"), [] {}));
            return sheet;
        });
        QCoreApplication::processEvents();
        visited.clear();
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_Tab);
            visited << focused()->objectName();
        }
        QCOMPARE(visited, (QStringList{"first", "second", "first"}));
        // Escape closes it (a barrier click would); focus goes back where it was.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!m_host->topRoute());
        QCOMPARE(focused(), bottom);
    }

    // A control with parts of its own (a range slider's thumbs) gets Tab first: the host walks
    // its parts before the next control, on the page and in a sheet, both ways.
    void tabWalksThePartsOfAControl() {
        class ThreeParts : public QWidget, public FocusParts {
        public:
            explicit ThreeParts(QWidget* parent) : QWidget(parent) {
                setFocusPolicy(Qt::StrongFocus);
                setMinimumSize(60, 20);
            }
            int part = 0;
            bool focusNextPart(bool forward) override {
                const int next = part + (forward ? 1 : -1);
                if (next < 0 || next > 2) {
                    return false;
                }
                part = next;
                return true;
            }
        };
        for (const bool inSheet : {false, true}) {
            ThreeParts* parts = nullptr;
            QWidget* after = nullptr;
            const auto build = [&](QWidget* parent) {
                auto* layout = new QVBoxLayout(parent);
                layout->addWidget(container(parent, QStringLiteral("before"), [] {}));
                parts = new ThreeParts(parent);
                layout->addWidget(parts);
                after = container(parent, QStringLiteral("after"), [] {});
                layout->addWidget(after);
            };
            if (inSheet) {
                m_host->push(RouteOptions::sidePanel(), [&](QWidget* parent) -> QWidget* {
                    auto* sheet = new QWidget(parent);
                    build(sheet);
                    return sheet;
                });
            } else {
                build(m_page);
            }
            QCoreApplication::processEvents();
            parts->setFocus(Qt::TabFocusReason);
            QList<int> seen;
            for (int i = 0; i < 2; ++i) {
                key(Qt::Key_Tab);
                QCOMPARE(focused(), parts);
                seen << parts->part;
            }
            key(Qt::Key_Tab);
            QCOMPARE(focused(), after);
            key(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(focused(), parts);
            key(Qt::Key_Tab, Qt::ShiftModifier);
            seen << parts->part;
            QCOMPARE(seen, (QList<int>{1, 2, 1}));
            if (inSheet) {
                key(Qt::Key_Escape);
                QTRY_VERIFY(!m_host->topRoute());
            }
        }
    }

    // A full page that the barrier does not close gets Escape itself (its back action), even
    // while focus rests on its route.
    void escapeReachesAFullPage() {
        class Page : public QWidget {
        public:
            using QWidget::QWidget;
            int escapes = 0;

        protected:
            void keyPressEvent(QKeyEvent* event) override {
                if (event->key() == Qt::Key_Escape) {
                    ++escapes;
                    OverlayHost::pop(this);
                    return;
                }
                QWidget::keyPressEvent(event);
            }
        };
        QPointer<Page> page;
        RouteHandle route = m_host->push(RouteOptions::page(), [&page](QWidget* parent) -> QWidget* {
            page = new Page(parent);
            return page;
        });
        QCoreApplication::processEvents();
        QVERIFY(focused() == route.data() || route->isAncestorOf(focused()));
        key(Qt::Key_Escape);
        QVERIFY(!m_host->isShown(route));

        // A non-dismissible sheet without its own Escape stays.
        RouteHandle sheet = m_host->push(RouteOptions::sidePanel(false),
                                         [](QWidget* parent) -> QWidget* { return new QWidget(parent); });
        QCoreApplication::processEvents();
        key(Qt::Key_Escape);
        QVERIFY(m_host->isShown(sheet));
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
