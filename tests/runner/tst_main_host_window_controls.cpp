// The video editor's value controls as a user's hand and eye meet them in the real window:
// the host's MainHostWindow with App started in it. After a mouse pick in the watermark's
// position dropdown, and after a click on its size slider, the wheel over them scrolls the
// options and changes nothing; the clicks leave no focus mark (the keyboard's Tab does); the
// open list is readable in both themes, in the app's type and in the reading direction, and
// opens on its box, as wide as it; the size slider's track and the disabled Delete button stand
// out. Checked by pixel and by the list's place on the screen. The list opens over its box: a
// second click on the box lands on the current row there and keeps the value; with the box low
// on the screen the list opens shifted up, other rows where the box is, and such a row lights
// under the pointer and is picked by a click on its label, while a slow first click released
// there keeps the list open.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryFile>
#include <QTest>

#include "app_engine.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/editor_controls.h"
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "features/editor/presentation/widgets/watermark_card.h"
#include "features/editor/presentation/widgets/watermark_position.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/all_files_downloader_section.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/service/notification_service.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/locale_controller.h"
#include "main_host_window.h"
#include "main_host_world.h"
#include "platform/logging/logger.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/contrast_probe.h"
#include "support/fake_local_notifications.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

namespace {
// The colour that fills most of `area` of `image`, and the one that stands out from it most:
// a row's fill and its text (or a button's fill and its label).
struct Ink {
    QRgb fill = 0;
    QRgb ink = 0;
    double ratio = 1;
    double meanX = 0;  // where the ink lies, across the area
};

Ink inkIn(const QImage& image, QRect area) {
    area &= image.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xFF000000];
        }
    }
    Ink result;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value() > most) {
            most = it.value();
            result.fill = it.key();
        }
    }
    double sumX = 0;
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb seen = image.pixel(x, y) | 0xFF000000;
            const double ratio = ContrastProbe::ratio(seen, result.fill);
            if (ratio > result.ratio) {
                result.ratio = ratio;
                result.ink = seen;
            }
            if (ratio > 2) {
                sumX += x - area.left();
                ++inked;
            }
        }
    }
    result.meanX = inked ? sumX / inked / std::max(1, area.width()) : 0.5;
    return result;
}

QString describe(const Ink& ink) {
    return QStringLiteral("%1 on %2 (%3:1)")
        .arg(QColor(ink.ink).name(), QColor(ink.fill).name())
        .arg(ink.ratio, 0, 'f', 2);
}
}  // namespace

class MainHostWindowControlsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MainHostWorld> m_host;
    MainHostWindow* m_window = nullptr;
    HomePage* m_page = nullptr;
    VideoEditorPage* m_editor = nullptr;
    DownloadHistoryModel m_video;
    QString m_shotDir;

    WatermarkCard* card() const { return m_editor ? m_editor->findChild<WatermarkCard*>() : nullptr; }
    QScrollBar* optionsBar() const {
        auto* options = visibleChild<QScrollArea>(m_editor, QStringLiteral("videoEditorOptions"));
        return options ? options->verticalScrollBar() : nullptr;
    }

    // The window with the open list drawn over it where it lies, saved as `name`.
    void save(const QString& name, QWidget* popup = nullptr) const {
        if (m_shotDir.isEmpty()) {
            return;
        }
        QImage image = m_window->grab().toImage();
        if (popup && popup->isVisible()) {
            QPainter painter(&image);
            painter.drawPixmap(m_window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        QDir().mkpath(m_shotDir);
        image.save(m_shotDir + QStringLiteral("/host-controls-%1.png").arg(name));
    }

    // Brings the watermark's controls into the options' view.
    void showWatermarkControls() {
        QComboBox* positions = card()->positionList();
        auto* options = visibleChild<QScrollArea>(m_editor, QStringLiteral("videoEditorOptions"));
        options->ensureWidgetVisible(card()->sizeSlider(), 0, 60);
        options->ensureWidgetVisible(positions, 0, 60);
        settleViews(4);
    }

    // Moves the window so that the position box's bottom lies 16 px above the screen's: its
    // list, which does not fit below, opens shifted up over it.
    void placeBoxNearScreenBottom() {
        QComboBox* positions = card()->positionList();
        const QRect screen = positions->screen()->geometry();
        const auto boxBottom = [positions] {
            return positions->mapToGlobal(QPoint(0, positions->height())).y();
        };
        const int wanted = screen.bottom() - 16;
        m_window->move(m_window->x(), m_window->y() + wanted - boxBottom());
        QTRY_COMPARE(boxBottom(), wanted);
        settleViews(4);
    }

    // Opens the position list with a click on the closed box.
    QAbstractItemView* openList() {
        QComboBox* positions = card()->positionList();
        UiTestKit::click(positions);
        if (!QTest::qWaitFor([positions] { return positions->view()->isVisible(); }, 5000)) {
            return nullptr;
        }
        // The list ignores a release that follows its opening within a double-click's time.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        settleViews(4);
        return positions->view()->isVisible() ? positions->view() : nullptr;
    }

    // The widget a click at `global` on the screen lands on: the open list first (it lies over
    // everything), else the window; and the point in that widget.
    std::pair<QWidget*, QPoint> landingAt(QPoint global) const {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowType() == Qt::Popup &&
                QRect(top->mapToGlobal(QPoint(0, 0)), top->size()).contains(global)) {
                QWidget* target = top->childAt(top->mapFromGlobal(global));
                target = target ? target : top;
                return {target, target->mapFromGlobal(global)};
            }
        }
        QWidget* target = m_window->childAt(m_window->mapFromGlobal(global));
        target = target ? target : m_window;
        return {target, target->mapFromGlobal(global)};
    }

private Q_SLOTS:
    void initTestCase() {
        m_shotDir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        m_host = MainHostWorld::lightWithClip(QStringLiteral("Host clip"), QStringLiteral("1700000001000"),
                                              m_video);
        QVERIFY2(m_host, "ffmpeg could not make the video");

        QVERIFY(m_host->start());
        m_window = m_host->window.get();
        m_page = m_host->page;
        m_host->useWidth(960);

        m_page->openDesktopEditor(m_video);
        QTRY_VERIFY_WITH_TIMEOUT((m_editor = visibleChild<VideoEditorPage>(m_page)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_editor->isVideoInitialized(), 20000);
        m_editor->watermarkTextController()->setText(QStringLiteral("Klipvane"));
        m_editor->watermarkState()->setWatermarkPosition(WatermarkPosition::bottomRight);
        settleViews(6);
        QVERIFY(card() && card()->positionList()->isVisible());
    }

    void cleanupTestCase() { m_host.reset(); }

    // A position picked with the mouse, then the wheel over the dropdown: the position stays and
    // the options scroll. The same after a click on the size slider.
    void theWheelScrollsAfterAClick() {
        m_host->useTheme(false);
        m_host->useWidth(720);
        showWatermarkControls();
        QComboBox* positions = card()->positionList();
        QSlider* size = card()->sizeSlider();
        QAbstractItemView* list = openList();
        QVERIFY(list);
        UiTestKit::click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(m_editor->watermarkState()->watermark().position, WatermarkPosition::topLeft);
        QTRY_VERIFY(positions->hasFocus());
        QScrollBar* bar = optionsBar();
        QVERIFY(bar && bar->maximum() > 0);
        for (int notches : {-1, 1}) {
            bar->setValue(bar->maximum() / 2);
            const int before = bar->value();
            UiTestKit::wheel(positions, notches);
            QCOMPARE(m_editor->watermarkState()->watermark().position, WatermarkPosition::topLeft);
            QVERIFY2(notches < 0 ? bar->value() > before : bar->value() < before,
                     qPrintable(QStringLiteral("the options stayed at %1").arg(before)));
        }

        UiTestKit::click(size);
        QVERIFY(size->hasFocus());
        const double clicked = m_editor->watermarkState()->watermark().size;
        for (int notches : {-1, 1, -1}) {
            bar->setValue(bar->maximum() / 2);
            const int before = bar->value();
            UiTestKit::wheel(size, notches);
            QCOMPARE(m_editor->watermarkState()->watermark().size, clicked);
            QVERIFY2(notches < 0 ? bar->value() > before : bar->value() < before,
                     qPrintable(QStringLiteral("the options stayed at %1").arg(before)));
        }
    }

    // A click leaves no focus mark on the dropdown, the Remove Audio switch or the size slider;
    // Tab shows one.
    void aClickLeavesNoFocusMark_data() {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void aClickLeavesNoFocusMark() {
        QFETCH(bool, dark);
        m_host->useTheme(dark);
        m_host->useWidth(960);
        showWatermarkControls();
        auto* audio = m_editor->findChild<EditorSwitch*>();
        QVERIFY(audio);
        const QList<QWidget*> controls{card()->positionList(), card()->sizeSlider(), audio};
        for (QWidget* control : controls) {
            auto* options = visibleChild<QScrollArea>(m_editor, QStringLiteral("videoEditorOptions"));
            options->ensureWidgetVisible(control, 0, 60);
            settleViews(4);
            const char* what = control->metaObject()->className();
            if (control == card()->positionList()) {
                QAbstractItemView* list = openList();
                QVERIFY(list);
                UiTestKit::click(list->viewport(), list->visualRect(list->model()->index(2, 0)).center());
                QTRY_VERIFY(!list->isVisible());
            } else {
                UiTestKit::click(control);
            }
            QTRY_VERIFY2(control->hasFocus(), what);
            settleViews(4);
            const QImage clicked = control->grab().toImage();
            QVERIFY2(!FocusRing::of(control), what);
            control->clearFocus();
            settleViews(4);
            const QImage unfocused = control->grab().toImage();
            QVERIFY2(clicked == unfocused,
                     qPrintable(QStringLiteral("%1 shows a mark after a click").arg(what)));
            save(QStringLiteral("clicked-%1-%2").arg(QString::fromLatin1(what), dark ? "dark" : "light"));
        }
        // The keyboard shows it: focus by Tab, then any key.
        QWidget* dropdown = card()->positionList();
        dropdown->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dropdown, Qt::Key_F13);
        settleViews(4);
        QVERIFY(FocusRing::of(dropdown));
        QWidget* slider = card()->sizeSlider();
        const QImage resting = slider->grab().toImage();
        slider->setFocus(Qt::TabFocusReason);
        settleViews(4);
        QVERIFY(slider->grab().toImage() != resting);
        slider->clearFocus();
    }

    // The open list: the current row and the row under the pointer read at 4.5:1 or more in
    // both themes, in the app's type; in Arabic the closed box and the rows put their text on
    // the right. Rendered in English, German and Arabic, light and dark, at three widths.
    void theOpenListIsReadable_data() { ViewRows::addWidthThemeLanguageRows(); }
    void theOpenListIsReadable() {
        m_host->useRowLook();
        QFETCH(QString, language);
        showWatermarkControls();
        QComboBox* positions = card()->positionList();
        positions->setCurrentIndex(4);
        const bool rightToLeft = language == QStringLiteral("ar");

        // The closed box: its value on the reading side.
        const QImage box = positions->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect textArea = box.rect().adjusted(12, 10, -12, -10);
        const Ink closed = inkIn(box, textArea);
        QVERIFY2(closed.ratio >= 4.5, qPrintable(describe(closed)));
        QVERIFY2(rightToLeft ? closed.meanX > 0.5 : closed.meanX < 0.5,
                 qPrintable(QString::number(closed.meanX)));

        save(QStringLiteral("closed-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

        QAbstractItemView* list = openList();
        QVERIFY(list);

        // The list opens on its box: edge on edge with it across, over it or against it down.
        // A screen smaller than the window would push the list back into itself: this test's
        // offscreen screen is made large enough (see main); a too small real one goes unchecked.
        const QRect boxOnScreen(positions->mapToGlobal(QPoint(0, 0)), positions->size());
        const QRect listOnScreen(list->window()->mapToGlobal(QPoint(0, 0)), list->window()->size());
        const bool screenHoldsWindow = positions->screen()->geometry().contains(m_window->frameGeometry());
        QVERIFY2(screenHoldsWindow || QGuiApplication::platformName() != QStringLiteral("offscreen"),
                 "the offscreen screen is narrower than the window");
        if (screenHoldsWindow) {
            const QString where = QStringLiteral("box x %1..%2 y %3..%4, list x %5..%6 y %7..%8")
                                      .arg(boxOnScreen.left())
                                      .arg(boxOnScreen.right())
                                      .arg(boxOnScreen.top())
                                      .arg(boxOnScreen.bottom())
                                      .arg(listOnScreen.left())
                                      .arg(listOnScreen.right())
                                      .arg(listOnScreen.top())
                                      .arg(listOnScreen.bottom());
            QVERIFY2(std::abs(listOnScreen.left() - boxOnScreen.left()) <= 3, qPrintable(where));
            QVERIFY2(std::abs(listOnScreen.right() - boxOnScreen.right()) <= 3, qPrintable(where));
            QVERIFY2(listOnScreen.top() <= boxOnScreen.bottom() + 3, qPrintable(where));
            QVERIFY2(listOnScreen.bottom() >= boxOnScreen.top() - 3, qPrintable(where));
        }

        QCOMPARE(list->font().family(), AppTypography::fontFamily());
        QVERIFY(list->font().pixelSize() >= 13 || list->font().pointSizeF() >= 10);
        // Another row under the pointer (or the arrow keys).
        const QModelIndex hovered = list->model()->index(1, 0);
        list->setCurrentIndex(hovered);
        settleViews(4);
        const QImage image = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint offset = list->viewport()->mapTo(list, QPoint(0, 0));
        for (int row : {4, 1, 7}) {
            const QRect rect =
                list->visualRect(list->model()->index(row, 0)).translated(offset).adjusted(8, 5, -8, -5);
            const Ink ink = inkIn(image, rect);
            QVERIFY2(ink.ratio >= 4.5, qPrintable(QStringLiteral("row %1: %2").arg(row).arg(describe(ink))));
            QVERIFY2(rightToLeft ? ink.meanX > 0.5 : ink.meanX < 0.5,
                     qPrintable(QStringLiteral("row %1 text at %2").arg(row).arg(ink.meanX)));
        }
        // The current and the hovered rows are marked: their fills differ from a plain row's.
        const auto fillOf = [&](int row) {
            return inkIn(image, list->visualRect(list->model()->index(row, 0))
                                    .translated(offset)
                                    .adjusted(8, 5, -8, -5))
                .fill;
        };
        QVERIFY(fillOf(4) != fillOf(7));
        QVERIFY(fillOf(1) != fillOf(7));
        save(QStringLiteral("list-%1").arg(QString::fromLatin1(QTest::currentDataTag())), list->window());
        list->window()->hide();
        QTRY_VERIFY(!list->isVisible());
        m_host->useLanguage(QStringLiteral("en"));
    }

    // The window placed so that the position box sits near the screen's bottom: its list opens
    // over it, shifted up to fit the screen, so other rows than the current one lie where the
    // box is. The pointer over such a row's label lights that row, and a click there picks it
    // (what is drawn there is the row, not the box). A first click held past the double-click
    // time and released over the box leaves the list open and changes nothing.
    void aRowOverTheBoxIsPickedByItsLabel_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("slow");
        for (int width : {640, 720, 960}) {
            for (bool dark : {false, true}) {
                for (const char* language : {"en", "de", "ar"}) {
                    for (bool slow : {false, true}) {
                        QTest::addRow("%d-%s-%s-%s", width, dark ? "dark" : "light", language,
                                      slow ? "slow" : "quick")
                            << width << dark << QString::fromLatin1(language) << slow;
                    }
                }
            }
        }
    }
    void aRowOverTheBoxIsPickedByItsLabel() {
        m_host->useRowLook();
        QFETCH(QString, language);
        QFETCH(bool, slow);
        showWatermarkControls();
        m_editor->watermarkState()->setWatermarkPosition(WatermarkPosition::topLeft);
        settleViews(4);
        QComboBox* positions = card()->positionList();
        const int index = positions->currentIndex();
        const QPoint home = m_window->pos();
        placeBoxNearScreenBottom();
        const QPoint onBox = positions->mapToGlobal(positions->rect().center());
        QAbstractItemView* list = positions->view();

        if (slow) {
            UiTestKit::press(positions);
            QTRY_VERIFY(list->isVisible());
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            const auto [target, at] = landingAt(onBox);
            UiTestKit::release(target, at);
            settleViews(4);
            QVERIFY2(list->isVisible(), "the release of a slow first click on the box closed the list");
        } else {
            QVERIFY(openList());
        }
        QCOMPARE(positions->currentIndex(), index);
        QCOMPARE(m_editor->watermarkState()->watermark().position, WatermarkPosition::topLeft);

        // A row other than the current one whose label is drawn over the box.
        const QRect boxOnScreen(positions->mapToGlobal(QPoint(0, 0)), positions->size());
        int row = -1;
        QRect rowOnScreen;
        for (int r = 0; r < list->model()->rowCount() && row < 0; ++r) {
            const QRect rect = list->visualRect(list->model()->index(r, 0));
            const QRect onScreen(list->viewport()->mapToGlobal(rect.topLeft()), rect.size());
            if (r != index && boxOnScreen.contains(onScreen.center())) {
                row = r;
                rowOnScreen = onScreen;
            }
        }
        QVERIFY2(row >= 0, qPrintable(QStringLiteral("no row's label lies on the box (box y %1..%2)")
                                          .arg(boxOnScreen.top())
                                          .arg(boxOnScreen.bottom())));
        // On the label's first letters, on the reading side of the row.
        const bool rightToLeft = language == QStringLiteral("ar");
        const QPoint onLabel(rightToLeft ? rowOnScreen.right() - 22 : rowOnScreen.left() + 22,
                             rowOnScreen.center().y());
        QVERIFY(boxOnScreen.contains(onLabel));

        // The pointer over the label lights the row: the hover fill, as on any other row.
        {
            const auto [target, at] = landingAt(onLabel);
            UiTestKit::moveTo(target, at);
        }
        settleViews(4);
        QCOMPARE(list->currentIndex().row(), row);
        const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint fillAt(rightToLeft ? rect.left() + 8 : rect.right() - 8, rect.center().y());
        const QColor lit = image.pixelColor(fillAt * image.devicePixelRatio());
        QVERIFY2(lit == ControlTheme::of(positions).hoverFill,
                 qPrintable(QStringLiteral("row %1 under the pointer is %2, the hover fill is %3")
                                .arg(row)
                                .arg(lit.name(), ControlTheme::of(positions).hoverFill.name())));
        save(QStringLiteral("over-box-%1").arg(QString::fromLatin1(QTest::currentDataTag())), list->window());

        // A click on the label picks the row.
        {
            const auto [target, at] = landingAt(onLabel);
            UiTestKit::click(target, at);
        }
        QTRY_VERIFY2(!list->isVisible(), "the click on the row left the list open");
        settleViews(4);
        QCOMPARE(positions->currentIndex(), row);
        QCOMPARE(m_editor->watermarkState()->watermark().position, kAllWatermarkPositions.at(row));

        m_window->move(home);
        settleViews(4);
        m_host->useLanguage(QStringLiteral("en"));
    }

    // Where the list opens at its usual place, the current row lies over the box: a second
    // click on the box lands on it, closes the list and keeps the value. A row away from the
    // box is picked by a click as ever.
    void aSecondClickOnTheBoxKeepsTheValue_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        for (int width : {640, 720, 960}) {
            for (const char* language : {"en", "de", "ar"}) {
                QTest::addRow("%d-%s", width, language) << width << false << QString::fromLatin1(language);
            }
        }
    }
    void aSecondClickOnTheBoxKeepsTheValue() {
        m_host->useRowLook();
        showWatermarkControls();
        m_editor->watermarkState()->setWatermarkPosition(WatermarkPosition::topLeft);
        settleViews(4);
        QComboBox* positions = card()->positionList();
        const int index = positions->currentIndex();
        QAbstractItemView* list = openList();
        QVERIFY(list);
        const QPoint onBox = positions->mapToGlobal(positions->rect().center());
        const QModelIndex under = list->indexAt(list->viewport()->mapFromGlobal(onBox));
        QCOMPARE(under.row(), index);
        save(QStringLiteral("on-box-%1").arg(QString::fromLatin1(QTest::currentDataTag())), list->window());
        {
            const auto [target, at] = landingAt(onBox);
            UiTestKit::click(target, at);
        }
        QTRY_VERIFY2(!list->isVisible(), "the second click on the box left the list open");
        settleViews(4);
        QCOMPARE(positions->currentIndex(), index);
        QCOMPARE(m_editor->watermarkState()->watermark().position, WatermarkPosition::topLeft);

        QVERIFY(openList());
        const QRect boxOnScreen(positions->mapToGlobal(QPoint(0, 0)), positions->size());
        int away = -1;
        for (int row = 0; row < list->model()->rowCount() && away < 0; ++row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            const QRect rowOnScreen(list->viewport()->mapToGlobal(rect.topLeft()), rect.size());
            if (row != index && !rowOnScreen.intersects(boxOnScreen)) {
                away = row;
            }
        }
        QVERIFY(away >= 0);
        UiTestKit::click(list->viewport(), list->visualRect(list->model()->index(away, 0)).center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(positions->currentIndex(), away);
        m_host->useLanguage(QStringLiteral("en"));
    }

    // The size slider's track stands out from its panel at 3:1 or more in both themes.
    void theSliderTrackStandsOut_data() { aClickLeavesNoFocusMark_data(); }
    void theSliderTrackStandsOut() {
        QFETCH(bool, dark);
        m_host->useTheme(dark);
        m_host->useWidth(960);
        showWatermarkControls();
        QSlider* slider = card()->sizeSlider();
        slider->setValue(slider->minimum());
        slider->clearFocus();
        settleViews(4);
        const QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint middle = slider->mapTo(m_window, QPoint(slider->width() * 3 / 4, slider->height() / 2));
        const QRgb track = image.pixel(middle) | 0xFF000000;
        const QRgb panel = image.pixel(middle + QPoint(0, slider->height() / 2 - 2)) | 0xFF000000;
        QVERIFY2(ContrastProbe::ratio(track, panel) >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2").arg(QColor(track).name(), QColor(panel).name())));
        save(QStringLiteral("slider-%1").arg(dark ? "dark" : "light"));
    }

    // In selection mode with nothing selected, the disabled Delete and Move buttons' labels
    // read at 3:1 or more on their fills in both themes.
    void theDisabledSelectionButtonsRead_data() { theOpenListIsReadable_data(); }
    void theDisabledSelectionButtonsRead() {
        m_host->useRowLook();
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::history, std::nullopt));
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        settleViews(4);
        if (!visibleChild<QWidget>(m_page, QStringLiteral("selectionDelete"))) {
            QWidget* select = nullptr;
            QTRY_VERIFY((select = visibleChild<QWidget>(m_page, QStringLiteral("headerSelect"))));
            UiTestKit::click(select);
        }
        QWidget* del = nullptr;
        QTRY_VERIFY((del = visibleChild<QWidget>(m_page, QStringLiteral("selectionDelete"))));
        settleViews(6);
        for (const QString& name : {QStringLiteral("selectionDelete"), QStringLiteral("selectionMove")}) {
            QWidget* button = visibleChild<QWidget>(m_page, name);
            QVERIFY(button);
            const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const Ink ink = inkIn(image, image.rect().adjusted(16, 10, -16, -10));
            QVERIFY2(ink.ratio >= 3.0, qPrintable(name + QStringLiteral(": ") + describe(ink)));
        }
        save(QStringLiteral("selection-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // Home's Download button without a link: its label reads at 3:1 or more on its fill.
    void theDisabledDownloadButtonReads_data() { aClickLeavesNoFocusMark_data(); }
    void theDisabledDownloadButtonReads() {
        QFETCH(bool, dark);
        m_host->useLanguage(QStringLiteral("en"));
        m_host->useTheme(dark);
        m_host->useWidth(960);
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::home, std::nullopt));
        QTRY_COMPARE(m_page->tab(), int(HomeTab::home));
        AllFilesDownloaderSection* section = nullptr;
        QTRY_VERIFY((section = visibleChild<AllFilesDownloaderSection>(m_page)));
        settleViews(6);
        QWidget* button = section->downloadButton();
        const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const Ink ink = inkIn(image, image.rect().adjusted(16, 12, -16, -12));
        QVERIFY2(ink.ratio >= 3.0, qPrintable(describe(ink)));
        save(QStringLiteral("download-%1").arg(dark ? "dark" : "light"));
    }
};

int main(int argc, char* argv[]) {
    // The offscreen platform's own screen is 800 px wide, narrower than the widest window here:
    // a list opened near the window's end would be pushed back into that screen, away from its
    // box. Give it a desktop's screen instead.
    QTemporaryFile screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                      "logicalDpi": 96}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    MainHostWindowControlsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_host_window_controls.moc"
